#pragma once
// OTHUTILS ("Other Utilities"): the maintenance of the open database on two pages, the
// advanced settings (printer, project number, pack and reindex, project details) and backup
// and restore (with the zip location and the saving of defaults for new databases). A user
// with view-only rights reaches only the second page, checked at every activation.

#include "forms/form_window.h"
#include "forms/navigator.h"

class QPushButton;

namespace voltrell::forms {
class PageFrame;
}

namespace voltrell::shell {

class OtherUtilitiesWindow : public forms::FormWindow {
  Q_OBJECT
 public:
  OtherUtilitiesWindow(common::RunState& state, store::DataFolder& folder,
                       const forms::Navigator& windows, QWidget* parent);

 protected:
  bool event(QEvent* event) override;

 private:
  QWidget* advancedPage();
  QWidget* backupPage();
  QPushButton* entryButton(const QString& name, const QString& caption,
                           const forms::WindowEntry& entry, QWidget* page);
  void applyRights();
  void selectPrinter();
  void changeProjectDetails();
  void saveDefaults();

  common::RunState& state_;
  store::DataFolder& folder_;
  const forms::Navigator& windows_;
  forms::PageFrame* pages_ = nullptr;
};

// Shows the utilities of the open database and waits.
void OTHUTILS(common::RunState& state, store::DataFolder& folder, const forms::Navigator& windows,
              QWidget* parent);

}  // namespace voltrell::shell
