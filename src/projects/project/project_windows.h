#pragma once
// The windows of later subsystems that project loading and the project menu open: the
// project settings EDITPROJ and the backup reminder WARNBACK. Each slot stays empty until its
// window is built and installed; until then Edit Database Details is disabled and a due
// backup reminder is not shown (the check itself always runs).

#include <QWidget>
#include <functional>

#include "shell/state/run_state.h"

namespace voltrell::projects {

struct ProjectWindows {
  // Opens EDITPROJ on the header with that number and waits for it.
  std::function<void(shell::RunState&, const QString& projectNumber, QWidget* parent)> editProject;
  // Opens WARNBACK and waits for it.
  std::function<void(shell::RunState&)> backupReminder;
};

ProjectWindows& projectWindows();

}  // namespace voltrell::projects
