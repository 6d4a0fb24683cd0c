#pragma once
// The program's start-up, in order: the general error handler, the run-wide state with the
// command line, the run-time environment, the splash screen and the main window, the
// settings file (moved from the Windows folder when one is left there) and the printer, the
// single-instance guard, the menu bar, the zip program, then the main loop.

#include <QStringList>

#include "shell/main_loop.h"

namespace voltrell::shell {

// The settings every window and table follows for the whole run: deleted records hidden,
// British dates, overtype typing, F8 typing the start-up date.
void applyRunEnvironment(const RunState& state);

// Runs the whole program with `arguments` (the words after the program name); returns the
// exit code for main.
int runVoltrell(const QStringList& arguments, const MainLoopSteps& steps);

}  // namespace voltrell::shell
