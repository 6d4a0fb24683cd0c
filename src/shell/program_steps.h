#pragma once
// The one place that wires the subsystems' windows together: the steps of the main loop (the
// database picker, the recovery of an interrupted restore, the data folder's lock test, the
// ask-to-create dialog, table creation, the structure check and the main menu on the main
// window) and the navigator they hand down.

#include <QMainWindow>

#include "shell/main_loop.h"

namespace voltrell::shell {

MainLoopSteps programSteps(QMainWindow& mainWindow);

}  // namespace voltrell::shell
