// Renders the ask-to-create dialog, table creation (waiting and after a run) and the upgrade
// screen in its three states to PNG files in the folder given as the first argument (named
// after the screen size), so that their layouts can be looked at. Not a test: run it under a
// real or virtual display.
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "common/run_state.h"
#include "engine/table.h"
#include "forms/testing/window_picture.h"
#include "store/data_folder.h"
#include "store/structure_upgrade.h"
#include "store/table_creation.h"
#include "store/windows/data_make_window.h"
#include "store/windows/make_tables_window.h"
#include "store/windows/structure_window.h"

using namespace voltrell;
using namespace voltrell::store;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString folder = forms::pictureFolder(argc, argv);
  QTemporaryDir home;
  engine::engineSettings().hideDeleted = true;
  common::RunState state;
  state.whereami = home.path() + QLatin1Char('/');
  state.datalocation =
      home.path() + QStringLiteral("/VoltrellData/NORTH DEPOT - WORKSHOP AND STORES/");
  QDir().mkpath(state.datalocation);
  DataFolder data(state.datalocation);

  {
    DataMakeWindow window(state, nullptr);
    forms::saveWindowPicture(window, folder, QStringLiteral("DATAMAKE"));
  }
  {
    MakeTablesWindow window(state, data, TableCreationMode::Manual, nullptr);
    forms::saveWindowPicture(window, folder, QStringLiteral("MAKETABL"));
    // The boxes as a run leaves them; the window itself is the progress display.
    createPackAndReindex(data, DataFolder(state.whereami + QStringLiteral("DEFAULTS/")), window);
    forms::saveWindowPicture(window, folder, QStringLiteral("MAKETABL-done"));
  }
  {
    StructureWindow window(state, data, readStoredVersion(data), nullptr);
    forms::saveWindowPicture(window, folder, QStringLiteral("STRUCTURE"));
    window.findChild<QPushButton*>(QStringLiteral("DOIT"))->click();
    forms::saveWindowPicture(window, folder, QStringLiteral("STRUCTURE-done"));
  }
  {
    StructureWindow window(state, data, "1.02", nullptr);
    forms::saveWindowPicture(window, folder, QStringLiteral("STRUCTURE-newer"));
  }
  return 0;
}
