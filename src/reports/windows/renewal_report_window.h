#pragma once
// The renewal report window ("prnasset", "Asset Report"): the renewal-due range From/To
// (typed, from the calendar by its button or F7, or by the four quick ranges on today), the
// comments and reference filters with their options, and the preview button, which extracts
// the latest tests into TMPEVENT as long work that Escape stops (keeping the rows so far) and
// previews PRNALLASSET over them, or says that nothing matched. Each extraction has a stop
// request of its own, so an Escape pressed in another window never stops it. The window holds
// POPASSET and POPEVENT open, shared, while it is open.

#include <memory>

#include "engine/table.h"
#include "forms/form_window.h"

class QPushButton;

namespace voltrell::common {
struct RunState;
}
namespace voltrell::store {
class DataFolder;
}
namespace voltrell::forms {
class DateBox;
class OptionGroup;
class TextBox;
}  // namespace voltrell::forms

namespace voltrell::reports {

class RenewalReportWindow : public forms::FormWindow {
  Q_OBJECT
 public:
  RenewalReportWindow(common::RunState& state, store::DataFolder& folder, QWidget* parent);
  ~RenewalReportWindow() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildRangeControls();
  void buildFilterControls();
  void pickDate(forms::DateBox* box);
  void setRange(engine::Date from, engine::Date to);
  void extractAndPreview();

  common::RunState& state_;
  store::DataFolder& folder_;
  std::unique_ptr<engine::Table> assets_;
  std::unique_ptr<engine::Table> events_;
  forms::DateBox* from_ = nullptr;
  forms::DateBox* to_ = nullptr;
  QPushButton* fromCalendar_ = nullptr;
  QPushButton* toCalendar_ = nullptr;
  forms::TextBox* comments_ = nullptr;
  forms::OptionGroup* commentsOption_ = nullptr;
  forms::TextBox* refno_ = nullptr;
  forms::OptionGroup* refnoOption_ = nullptr;
};

// Shows the window over `parent` and waits until it is closed.
void PRNASSET(common::RunState& state, store::DataFolder& folder, QWidget* parent);

}  // namespace voltrell::reports
