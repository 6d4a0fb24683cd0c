#pragma once
// The program's start-up, in order: the general error handler, the run-wide state with the
// command line, the run-time environment, the splash screen and the main window, the
// settings file (moved from the Windows folder when one is left there) and the printer, the
// single-instance guard, the menu bar, the zip program, then the main loop.

#include <QStringList>
#include <functional>

#include "shell/main_loop.h"

class QMainWindow;

namespace voltrell::shell {

// The settings every window and table follows for the whole run: deleted records hidden,
// the engine's today from the program's clock, British dates, overtype typing, F8 typing the
// start-up date.
void applyRunEnvironment(const common::RunState& state);

// The steps of the main loop, made once the main window exists (the main menu sits on it).
using MainLoopStepsFor = std::function<MainLoopSteps(QMainWindow& mainWindow)>;

// The state of this run, which runVoltrell fills at start-up and hands to the main loop.
// Windows never read it here: they are handed it.
common::RunState& runState();

// Runs the whole program with `arguments` (the words after the program name); returns the
// exit code for main.
int runVoltrell(const QStringList& arguments, const MainLoopStepsFor& stepsFor);

}  // namespace voltrell::shell
