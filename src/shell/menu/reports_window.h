#pragma once
// REPORTS, the small window of the main menu's "Reports": "PAT Test Report" opens the renewal
// report and waits; the close button closes the window.

#include "forms/form_window.h"
#include "shell/state/run_state.h"

namespace voltrell::shell {

class ReportsWindow : public forms::FormWindow {
  Q_OBJECT
 public:
  explicit ReportsWindow(RunState& state, QWidget* parent = nullptr);
};

void REPORTS(RunState& state, QWidget* parent = nullptr);

}  // namespace voltrell::shell
