#pragma once
// WARNBACK, "Back Up Not Done": the reminder that the project's last backup is more than a
// week old (or missing). Ok closes it; with "Don't show me this again" ticked it switches
// the reminder off for this project (FLAG of "0"/"BK" and `backupwarning`).

#include "forms/form_window.h"
#include "forms/window_entry.h"

class QCheckBox;

namespace voltrell::backup {

class BackupReminderWindow : public forms::FormWindow {
  Q_OBJECT
 public:
  BackupReminderWindow(common::RunState& state, store::DataFolder& folder, QWidget* parent);

 private:
  void ok();

  common::RunState& state_;
  store::DataFolder& folder_;
  QCheckBox* dontShow_;
};

void WARNBACK(common::RunState& state, store::DataFolder& folder, QWidget* parent);

}  // namespace voltrell::backup
