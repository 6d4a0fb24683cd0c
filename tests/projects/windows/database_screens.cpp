// Renders the picker (empty and with entries), the new-database window and the find window with
// sample entries to PNG files in the folder given as the first argument (named after the screen
// size), so that their layouts can be looked at. Not a test: run it under a real or virtual
// display.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "common/run_state.h"
#include "engine/table.h"
#include "forms/testing/window_picture.h"
#include "projects/databases/database_list.h"
#include "projects/windows/find_data_window.h"
#include "projects/windows/new_project_window.h"
#include "projects/windows/pick_data_window.h"

using namespace voltrell;
using namespace voltrell::projects;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString folder = forms::pictureFolder(argc, argv);
  QTemporaryDir home;
  engine::engineSettings().hideDeleted = true;
  common::RunState state;
  state.doclocation = home.path() + QStringLiteral("/WorkStation/");
  state.base_path = QStringLiteral("/home/ann/Documents/VoltrellData/");
  state.lastproject = QStringLiteral("HEAD OFFICE");

  ListFailure failure = ListFailure::None;
  auto list = DatabaseList::open(state.doclocation, state.dtafile, failure);
  if (!list) return 1;
  {
    PickDataWindow picker(state, *list, nullptr);
    forms::saveWindowPicture(picker, folder, QStringLiteral("PICKDATA-empty"));
  }
  const char* entries[][2] = {
      {"HEAD OFFICE", "/home/ann/Documents/VoltrellData/HQ/"},
      {"NORTH DEPOT - WORKSHOP AND STORES", "/srv/shared/registers/NORTH/"},
      {"SCHOOL ANNEXE", "/home/ann/Documents/VoltrellData/ANNEXE/"},
      {"WAREHOUSE 2", "/mnt/nas/Voltrell Registers/Warehouse 2/"},
  };
  for (const auto& [desc, path] : entries)
    list->append(QString::fromLatin1(desc), QString::fromLatin1(path));

  {
    PickDataWindow picker(state, *list, nullptr);
    forms::saveWindowPicture(picker, folder, QStringLiteral("PICKDATA"));
    picker.findChild<QPushButton*>(QStringLiteral("Edit"))->click();
    forms::saveWindowPicture(picker, folder, QStringLiteral("PICKDATA-edit"));
  }
  {
    NewProjectWindow window(state, *list, nullptr);
    window.show();
    QTest::qWait(150);
    QTest::keyClicks(window.findChild<QLineEdit*>(QStringLiteral("SubDir")),
                     QStringLiteral("SITE 7"));
    window.findChild<QLineEdit*>(QStringLiteral("Desc"))->setFocus();
    forms::saveWindowPicture(window, folder, QStringLiteral("NEWPROJ"));
    window.findChild<QRadioButton*>(QStringLiteral("Option3"))->click();
    forms::saveWindowPicture(window, folder, QStringLiteral("NEWPROJ-search"));
  }
  {
    FindDataWindow window(*list, nullptr);
    forms::saveWindowPicture(window, folder, QStringLiteral("FINDDATA"));
  }
  return 0;
}
