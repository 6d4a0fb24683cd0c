/*
 * Builds the main window as a plain coloured backdrop and turns its closing into a request to end
 * the program, which the main loop notices at its next endRequested test.
 */
#include "shell/main_window.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QPalette>

#include "forms/edit_menu.h"
#include "forms/end_of_program.h"

namespace voltrell::shell {

void GOODBYE() { forms::requestEnd(); }

MainWindow::MainWindow(const QString& caption, QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("Screen"));
  setWindowTitle(caption);
  auto* background = new QWidget(this);
  background->setObjectName(QStringLiteral("Background"));
  QPalette blue = background->palette();
  blue.setColor(QPalette::Window, QColor(0, 0, 255));
  background->setPalette(blue);
  // Without this a plain child widget does not paint its palette's window colour.
  background->setAutoFillBackground(true);
  setCentralWidget(background);
  forms::installEditMenu(menuBar());
  setWindowState(Qt::WindowMaximized);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  GOODBYE();
}

}  // namespace voltrell::shell
