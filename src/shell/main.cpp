// The program voltrell.
#include <QApplication>

#include "shell/program_steps.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // mid(1) drops the program's own name; programSteps is called later, once the main window
  // exists.
  return voltrell::shell::runVoltrell(QApplication::arguments().mid(1),
                                      voltrell::shell::programSteps);
}
