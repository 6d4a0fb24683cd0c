#pragma once
// The main loop: pick a database, refuse a locked one, offer table creation when the folder
// has no container, bring its structure up to date, open the main menu, and start again.
// The windows of those steps plug in as MainLoopSteps; every step must be set.

#include <QString>

#include <functional>

#include "shell/state/settings_file.h"

namespace voltrell::shell {

struct MainLoopSteps {
  // The database picker: sets datalocation, "" when the user left it.
  DatabasePicker pickDatabase;
  // The lock test of a data folder: deletes a stale lock file and says whether one is still
  // there (held by a running job, or not deletable).
  std::function<bool(const QString& folder)> lockFilePresent;
  // The ask-to-create dialog: true when the user confirms.
  std::function<bool(const common::RunState&)> askToCreate;
  // Table creation in its immediate mode.
  std::function<void(common::RunState&)> createTables;
  // The structure check UPDATE_STRU.
  std::function<void(common::RunState&)> checkStructure;
  // The main menu; returns when the user switches database.
  std::function<void(common::RunState&)> mainMenu;
};

// Returns when the program is to end.
void runMainLoop(common::RunState& state, const MainLoopSteps& steps);

}  // namespace voltrell::shell
