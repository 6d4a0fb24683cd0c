#pragma once
// The main loop: pick a database, put back one that an interrupted restore left aside, refuse
// a locked one, check its tables, offer table creation
// when the folder lacks the container or a table, bring its structure up to date, open the
// main menu, and start again. A failure in a step is reported under the step's name.
// Each pass makes the data folder of the picked database once and hands it to its steps.
// The windows of those steps plug in as MainLoopSteps; every step must be set.

#include <functional>

#include "shell/state/settings_file.h"

namespace voltrell::store {
class DataFolder;
}

namespace voltrell::shell {

// A step on the picked database.
using DatabaseStep = std::function<void(common::RunState&, store::DataFolder&)>;

struct MainLoopSteps {
  // The database picker: sets datalocation, "" when the user left it.
  DatabasePicker pickDatabase;
  // Puts back the database of a restore interrupted while no data folder was in place; says
  // what went wrong, empty when the folder can be opened.
  std::function<QString(const store::DataFolder&)> recoverRestore;
  // The lock test of a data folder: deletes a stale lock file and says whether one is still
  // there (held by a running job, or not deletable).
  std::function<bool(const store::DataFolder&)> lockFilePresent;
  // The tables' check at each opening: a damaged index is rebuilt, a table that cannot be
  // read ends the program (each after its message).
  DatabaseStep checkTables;
  // Whether the folder holds the container and every table that table creation makes.
  std::function<bool(const store::DataFolder&)> databaseComplete;
  // The ask-to-create dialog: true when the user confirms.
  std::function<bool(const common::RunState&)> askToCreate;
  DatabaseStep createTables;    // table creation in its immediate mode
  DatabaseStep checkStructure;  // the structure check UPDATE_STRU
  DatabaseStep mainMenu;        // the main menu; returns when the user switches database
};

// Returns when the program is to end.
void runMainLoop(common::RunState& state, const MainLoopSteps& steps);

}  // namespace voltrell::shell
