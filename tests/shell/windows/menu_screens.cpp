// Saves pictures of the project menu (both states), the main menu over the main window and
// the reports window into the folder given (default /tmp/screens), for looking at layouts on
// a real screen (xvfb-run). Builds a throw-away database first.
#include <QApplication>
#include <QMainWindow>
#include <QPalette>
#include <QScreen>
#include <QTimer>

#include "common/run_state.h"
#include "forms/end_of_program.h"
#include "forms/navigator.h"
#include "forms/testing/window_picture.h"
#include "projects/project/project_test_support.h"
#include "projects/windows/project_menu_window.h"
#include "shell/windows/main_menu_window.h"
#include "shell/windows/reports_window.h"
#include "store/data_folder.h"

using namespace voltrell;

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QString folder = forms::pictureFolder(argc, argv);

  projects::testing::ProjectDatabase db;
  common::RunState state;
  // No windows are installed, so the pictures show the main menu with the buttons that need them
  // disabled.
  const forms::Navigator windows;
  // The folder is declared after the database and so is gone before the database is.
  store::DataFolder data(db.folder());
  state.datalocation = db.folder();
  state.whereami = db.program();
  state.projtitle = QStringLiteral("HEAD OFFICE - SECOND FLOOR WORKSHOP");

  QMainWindow mainWindow;
  QPalette blue = mainWindow.palette();
  blue.setColor(QPalette::Window, QColor(0, 0, 255));
  mainWindow.setPalette(blue);
  // The main window fills the usable screen and forms the background of the whole-screen picture.
  mainWindow.setGeometry(QApplication::primaryScreen()->availableGeometry());
  mainWindow.show();

  {
    // The database has no header yet, which gives the menu for a new one. The block destroys this
    // menu before the header is added.
    projects::ProjectMenuWindow menu(state, data, windows, &mainWindow);
    forms::saveWindowPicture(menu, folder, QStringLiteral("MENUPROJ-new"));
  }
  db.addHeader("SITE1", "HEAD OFFICE - SECOND FLOOR WORKSHOP");
  {
    projects::ProjectMenuWindow menu(state, data, windows, &mainWindow);
    forms::saveWindowPicture(menu, folder, QStringLiteral("MENUPROJ-existing"));
  }
  // Padded by hand to the ten characters of a project number.
  state.project = QStringLiteral("SITE1     ");
  state.lbltitle = QStringLiteral("APPLIANCE");
  {
    shell::MainMenuSetup setup;
    setup.mainWindow = &mainWindow;
    shell::MainMenuWindow menu(state, data, windows, setup);
    // Activation sets the captions, among them the register button's from the item word, so it
    // comes before the picture.
    menu.activate();
    forms::saveWindowPicture(menu, folder, QStringLiteral("MENUMAIN"));
    // Window 0 stands for the whole screen; the menu must still exist here to be seen over the
    // main window.
    QApplication::primaryScreen()->grabWindow(0).save(
        forms::windowPictureFile(folder, QStringLiteral("MENUMAIN-screen")));
  }
  {
    shell::ReportsWindow reports(state, data, windows, &mainWindow);
    forms::saveWindowPicture(reports, folder, QStringLiteral("REPORTS"));
  }
  return 0;
}
