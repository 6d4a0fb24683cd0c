#pragma once
// ASSETS, the appliance register ("Main Appliance Register"): every appliance of POPASSET in
// a read-only grid in description, serial-number or reference order, find-as-you-type, the
// current appliance's comments (saved on leaving the box) and test summary, and the buttons
// to add, edit, delete, review its tests and preview its history. The window holds POPASSET
// and POPEVENT open, shared, for itself and the windows it opens; the add, edit, test-list
// and preview windows are reached through the navigator (an empty entry disables its button).

#include <QString>
#include <memory>

#include "engine/table.h"
#include "forms/form_window.h"
#include "forms/window_entry.h"
#include "register/register_orders.h"

class QPlainTextEdit;
class QPushButton;

namespace voltrell::forms {
class EditBox;
class PagedGrid;
class PagedGridModel;
class TextBox;
}  // namespace voltrell::forms

namespace voltrell::registers {

class RegisterWindow : public forms::FormWindow {
  Q_OBJECT
 public:
  RegisterWindow(common::RunState& state, store::DataFolder& folder,
                 const forms::Navigator& windows, QWidget* parent);
  ~RegisterWindow() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void buildButtons();
  void showCurrentAppliance();
  void saveCommentsOnLeaving();
  void sortBy(int column);
  void setOrder(RegisterOrder order);
  // SetHeaders: the header of the active order blue, the other bold ones black.
  void setHeaders();
  void find();
  void add();
  void edit();
  void remove();
  void reviewTests();
  void preview();
  void redrawList();
  void enableButtons();
  std::string currentCode() const;

  common::RunState& state_;
  store::DataFolder& folder_;
  const forms::Navigator& windows_;
  std::unique_ptr<engine::Table> assets_;
  std::unique_ptr<engine::Table> events_;
  RegisterOrder order_ = RegisterOrder::Description;
  forms::PagedGridModel* model_ = nullptr;
  forms::PagedGrid* grid_ = nullptr;
  forms::EditBox* comments_ = nullptr;
  QPlainTextEdit* listEvents_ = nullptr;
  forms::TextBox* findAsset_ = nullptr;
  QPushButton* addAsset_ = nullptr;
  QPushButton* editAsset_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* eventsButton_ = nullptr;
  QPushButton* printBtn_ = nullptr;
  QString commentsShownFrom_;
  bool commentsShowing_ = false;
  std::uint32_t commentsRecno_ = 0;  // the appliance whose comments the box shows
};

// Shows the register over `parent` and waits until it is closed.
void ASSETS(common::RunState& state, store::DataFolder& folder, const forms::Navigator& windows,
            QWidget* parent);

}  // namespace voltrell::registers
