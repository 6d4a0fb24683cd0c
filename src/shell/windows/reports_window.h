#pragma once
// REPORTS, the small window of the main menu's "Reports": "PAT Test Report" opens the renewal
// report and waits; the close button closes the window.

#include "forms/form_window.h"
#include "forms/window_entry.h"

namespace voltrell::shell {

class ReportsWindow : public forms::FormWindow {
  Q_OBJECT
 public:
  ReportsWindow(common::RunState& state, store::DataFolder& folder, const forms::Navigator& windows,
                QWidget* parent);
};

void REPORTS(common::RunState& state, store::DataFolder& folder, const forms::Navigator& windows,
             QWidget* parent);

}  // namespace voltrell::shell
