// Saves pictures of the project menu (both states), the main menu over the main window and
// the reports window into the folder given (default /tmp/screens), for looking at layouts on
// a real screen (xvfb-run). Builds a throw-away database first.
#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QPalette>
#include <QScreen>
#include <QTimer>

#include "forms/end_of_program.h"
#include "projects/project/project_menu_window.h"
#include "projects/project/project_test_support.h"
#include "shell/menu/main_menu_window.h"
#include "shell/menu/reports_window.h"

using namespace voltrell;

namespace {

// Shows the window and runs the event loop ten times, so that pending layout and paint events are
// handled before the picture is taken. The picture holds the window alone, and the ending of the
// file name selects the format.
void save(QWidget& window, const QString& file) {
  window.show();
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  window.grab().save(file);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QString folder =
      argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/screens");
  QDir().mkpath(folder);
  const QSize screen = QApplication::primaryScreen()->size();
  // A screen of 1024 by 768 gives "-1024x768.png", so runs on different screen sizes keep their
  // pictures side by side.
  const QString suffix = QStringLiteral("-%1x%2.png").arg(screen.width()).arg(screen.height());

  // Declared before the windows so that it is destroyed after them; the state below points at its
  // folders.
  projects::testing::ProjectDatabase db;
  shell::RunState& state = shell::runState();
  state.datalocation = db.folder();
  state.whereami = db.program();
  state.projtitle = QStringLiteral("HEAD OFFICE - SECOND FLOOR WORKSHOP");

  QMainWindow mainWindow;
  QPalette blue = mainWindow.palette();
  blue.setColor(QPalette::Window, QColor(0, 0, 255));
  mainWindow.setPalette(blue);
  mainWindow.setGeometry(QApplication::primaryScreen()->availableGeometry());
  mainWindow.show();

  {
    // No project header exists yet, which gives the menu its "new" state. The block destroys this
    // menu before the header is added, and the next one is built afresh.
    projects::ProjectMenuWindow menu(state, &mainWindow);
    save(menu, folder + QStringLiteral("/MENUPROJ-new") + suffix);
  }
  db.addHeader("SITE1", "HEAD OFFICE - SECOND FLOOR WORKSHOP");
  {
    projects::ProjectMenuWindow menu(state, &mainWindow);
    save(menu, folder + QStringLiteral("/MENUPROJ-existing") + suffix);
  }
  // Padded with blanks to ten characters.
  state.project = QStringLiteral("SITE1     ");
  state.lbltitle = QStringLiteral("APPLIANCE");
  {
    shell::MainMenuSetup setup;
    setup.mainWindow = &mainWindow;
    shell::MainMenuWindow menu(state, setup);
    menu.activate();
    save(menu, folder + QStringLiteral("/MENUMAIN") + suffix);
    // Window 0 stands for the whole screen, so this picture shows the menu in its place over the
    // main window; both must still be visible here.
    QApplication::primaryScreen()->grabWindow(0).save(folder + QStringLiteral("/MENUMAIN-screen") +
                                                      suffix);
  }
  {
    shell::ReportsWindow reports(state, &mainWindow);
    save(reports, folder + QStringLiteral("/REPORTS") + suffix);
  }
  return 0;
}
