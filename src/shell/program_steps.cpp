#include "shell/program_steps.h"

#include "projects/databases/pick_data_window.h"
#include "shell/error_handlers.h"
#include "shell/menu/main_menu_window.h"
#include "store/lock_file.h"
#include "store/windows/data_make_window.h"
#include "store/windows/make_tables_window.h"
#include "store/windows/structure_window.h"

namespace voltrell::shell {

MainLoopSteps programSteps(QMainWindow& mainWindow) {
  MainLoopSteps steps;
  steps.pickDatabase = projects::PICKDATA;
  steps.lockFilePresent = store::lockFilePresent;
  steps.askToCreate = [&mainWindow](RunState& state) {
    state.warning = store::askToCreateDatabase(&mainWindow);
  };
  steps.createTables = [&mainWindow](RunState&) { store::MAKETABL(true, &mainWindow); };
  steps.checkStructure = [&mainWindow](RunState&) { store::UPDATE_STRU(&mainWindow); };
  steps.mainMenu = [&mainWindow](RunState& state) {
    MENUMAIN(state, MainMenuSetup{&mainWindow, USUAL});
  };
  return steps;
}

}  // namespace voltrell::shell
