// The program voltrell: start-up and the main loop. The windows of the main loop's later
// steps are handed in here as they are built.
#include <QApplication>

#include "shell/startup.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  return voltrell::shell::runVoltrell(QApplication::arguments().mid(1), voltrell::shell::MainLoopSteps{});
}
