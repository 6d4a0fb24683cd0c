#pragma once
// The windows and procedures that make up the program's main loop: the database picker, the
// data folder's lock test, the ask-to-create dialog, table creation, the structure check and
// the main menu on the main window.

#include <QMainWindow>

#include "shell/main_loop.h"

namespace voltrell::shell {

MainLoopSteps programSteps(QMainWindow& mainWindow);

}  // namespace voltrell::shell
