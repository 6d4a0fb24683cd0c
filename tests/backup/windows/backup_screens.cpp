// Saves pictures of ZIPLOC, BACKUP, RESTORE and WARNBACK into the folder given (default
// /tmp/screens), for looking at their layouts on a real screen (xvfb-run). Builds a
// throw-away database first.
#include <QApplication>

#include "backup/windows/backup_reminder_window.h"
#include "backup/windows/backup_window.h"
#include "backup/windows/zip_location_window.h"
#include "common/run_state.h"
#include "forms/testing/window_picture.h"
#include "projects/project/project_test_support.h"
#include "store/data_folder.h"

using namespace voltrell;

// Fills a run state and a small database with sample values, builds the windows one after another
// on them and saves a picture of each. The QApplication comes first because Qt needs it before any
// widget is made.
int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QString folder = forms::pictureFolder(argc, argv);
  projects::testing::ProjectDatabase db;
  db.addHeader("SITE1", "Site One");
  db.setText(store::kBackup, "05/03/2024");
  store::DataFolder data(db.folder());
  common::RunState state;
  // The project code is padded with blanks to ten characters: five letters and digits, then five
  // blanks.
  state.project = QStringLiteral("SITE1     ");
  state.datalocation = db.folder();
  state.export_path = QStringLiteral("/media/backup/voltrell/");
  state.zippath = db.program();
  state.zipexe = QStringLiteral("ZAPZIP.EXE");
  // A settings writer that does nothing, so that making the pictures stores no settings.
  const backup::SettingsWriter nothing = [](const common::RunState&) {};
  {
    backup::ZipLocationWindow window(state, nothing, nullptr);
    forms::saveWindowPicture(window, folder, QStringLiteral("ziploc"));
  }
  // BACKUP and RESTORE are one window class; the use passed in decides which of them is drawn and
  // which file name it gets.
  for (const backup::BackupUse use : {backup::BackupUse::Backup, backup::BackupUse::Restore}) {
    backup::BackupWindow window(use, state, data, nothing, nullptr);
    forms::saveWindowPicture(
        window, folder,
        use == backup::BackupUse::Backup ? QStringLiteral("backup") : QStringLiteral("restore"));
  }
  backup::BackupReminderWindow reminder(state, data, nullptr);
  forms::saveWindowPicture(reminder, folder, QStringLiteral("warnback"));
  return 0;
}
