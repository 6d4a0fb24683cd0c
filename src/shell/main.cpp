// The program voltrell: start-up and the main loop, with the windows of the loop's steps
// that are built so far. A step not handed in here ends the loop where it would be needed.
#include <QApplication>

#include "shell/startup.h"
#include "store/lock_file.h"
#include "store/windows/data_make_window.h"
#include "store/windows/make_tables_window.h"
#include "store/windows/structure_window.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  using voltrell::shell::RunState;
  voltrell::shell::MainLoopSteps steps;
  steps.lockFilePresent = voltrell::store::lockFilePresent;
  steps.askToCreate = [](RunState& state) { state.warning = voltrell::store::askToCreateDatabase(); };
  steps.createTables = [](RunState&) { voltrell::store::MAKETABL(true); };
  steps.checkStructure = [](RunState&) { voltrell::store::UPDATE_STRU(); };
  return voltrell::shell::runVoltrell(QApplication::arguments().mid(1), steps);
}
