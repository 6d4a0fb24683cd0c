// WARNBACK on the offscreen platform: when project loading shows it (more than 7 days since
// the last backup, read in the project's date order), its text, and "Don't show me this
// again" switching the reminder off for its own project only.
// Today is 13 March 2024 (VOLTRELL_TODAY, set by the test's environment).
#include "backup/windows/backup_reminder_window.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "common/date_text.h"
#include "common/run_state.h"
#include "forms/navigator.h"
#include "forms/testing/widget_lookup.h"
#include "projects/databases/window_test_support.h"
#include "projects/project/project_loading.h"
#include "projects/project/project_test_support.h"
#include "store/data_folder.h"
#include "store/parameter_keys.h"

using namespace voltrell;
using forms::child;
using projects::testing::ProjectDatabase;
using projects::testing::whenShown;

// Checks the reminder from two sides. The loading tests run RELOAD_PROJECT with a counter in place
// of the window, so they see whether it would be shown without opening it. The window tests build
// BackupReminderWindow or call WARNBACK, then read the text, the run state and the flag in the
// parameter table. Each test makes its own databases, so a changed flag does not reach another
// test.
class BackupReminderWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // The date order in force is shared by the whole program and a project loaded in American order
  // may change it, so it is set again before each test.
  void init() { common::setDateOrderInForce(common::DateOrder::British); }

  void shownWhenTheLastBackupIsOverAWeekOld_data() {
    QTest::addColumn<QString>("lastBackup");
    QTest::addColumn<QString>("dateOrder");
    QTest::addColumn<bool>("reminderOn");
    QTest::addColumn<bool>("shown");
    // From 5 to 13 March is 8 days, the first count above the limit of 7.
    QTest::newRow("8 days") << "05/03/2024"
                            << "UK" << true << true;
    // From 6 to 13 March is exactly 7 days, which is not yet more than 7. Together with the row
    // above this fixes the limit on both sides.
    QTest::newRow("7 days") << "06/03/2024"
                            << "UK" << true << false;
    QTest::newRow("never") << ""
                           << "UK" << true << true;
    // A text that is no date counts like a missing one: the reminder is shown rather than dropped.
    QTest::newRow("unreadable") << "SOMETIME"
                                << "UK" << true << true;
    QTest::newRow("reminder off") << ""
                                  << "UK" << false << false;
    // The same text as in the first row, but month first it is 3 May 2024. That lies after today,
    // so no days have passed and nothing is shown.
    QTest::newRow("read as 3 May in American order") << "05/03/2024"
                                                     << "US" << true << false;
    // Month first this is 5 March, again 8 days ago, so the American order can also lead to a
    // reminder.
    QTest::newRow("8 days in American order") << "03/05/2024"
                                              << "US" << true << true;
  }
  void shownWhenTheLastBackupIsOverAWeekOld() {
    QFETCH(QString, lastBackup);
    QFETCH(QString, dateOrder);
    QFETCH(bool, reminderOn);
    QFETCH(bool, shown);
    ProjectDatabase db;
    db.addHeader("SITE1", "Site One");
    // The date and the on/off switch are the text and the flag stored under one key, kBackup.
    // Setting one must leave the other as it is.
    db.setText(store::kBackup, lastBackup.toStdString());
    db.setFlag(store::kBackup, reminderOn);
    db.setText(store::kDateOrder, dateOrder.toStdString());
    int reminders = 0;
    // The flag must reach the run state whether or not the reminder is due: the "7 days" row
    // expects it to be true with no reminder counted.
    QCOMPARE(reload(db, reminders).backupwarning, reminderOn);
    QCOMPARE(reminders, shown ? 1 : 0);
  }

  void textNamesTheLastBackup() {
    ProjectDatabase db;
    db.addHeader("SITE1", "Site One");
    db.setText(store::kBackup, "05/03/2024");
    common::RunState state;
    store::DataFolder folder(db.folder());
    // The window is built but never shown, since its text, title and tick box are already filled
    // in by the constructor.
    backup::BackupReminderWindow window(state, folder, nullptr);
    QCOMPARE(child<QPlainTextEdit>(window, "Text")->toPlainText(),
             QStringLiteral("This project has not been backed up since 05/03/2024.\n\n"
                            "You should back it up as soon as possible.\n\n"
                            "The back-up and restore features can be selected from the "
                            "utilities menu.\n"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Back Up Not Done"));
    QVERIFY(!child<QCheckBox>(window, "BackUpWarning")->isChecked());
  }

  void dontShowAgainSwitchesOffThisProjectOnly() {
    ProjectDatabase first;
    ProjectDatabase second;
    // Both databases have the same project code and the same flag, so only the folder tells them
    // apart. A switch kept by project code would turn off both.
    for (const ProjectDatabase* db : {&first, &second}) {
      db->addHeader("SITE1", "Site One");
      db->setFlag(store::kBackup, true);
    }
    common::RunState state;
    {
      store::DataFolder folder(first.folder());
      // The handler is set up before WARNBACK is called, because it has to tick the box and press
      // OK while that call is still running.
      whenShown("WARNBACK", [](QWidget& window) {
        child<QCheckBox>(window, "BackUpWarning")->setChecked(true);
        QTest::mouseClick(child<QPushButton>(window, "OK"), Qt::LeftButton);
      });
      backup::WARNBACK(state, folder, nullptr);
    }
    // The choice has to arrive in two places: the run state for the session under way, and the
    // parameter table for later loads.
    QVERIFY(!state.backupwarning);
    QVERIFY(!store::GETFLAGBYREF(*first.open(store::POPPM), store::kBackup));
    QVERIFY(store::GETFLAGBYREF(*second.open(store::POPPM), store::kBackup));
    int reminders = 0;
    // Neither database has a backup date, so a reminder is due for both and only the flag can hold
    // it back. The counter runs on over both loads: 0 after the first, 1 after the second.
    QVERIFY(!reload(first, reminders).backupwarning);
    QCOMPARE(reminders, 0);
    QVERIFY(reload(second, reminders).backupwarning);
    QCOMPARE(reminders, 1);
  }

  void okWithoutTheTickKeepsTheReminder() {
    ProjectDatabase db;
    db.addHeader("SITE1", "Site One");
    db.setFlag(store::kBackup, true);
    common::RunState state;
    store::DataFolder folder(db.folder());
    whenShown("WARNBACK", [](QWidget& window) {
      QTest::keyClick(&window, Qt::Key_Escape);  // no close button: Escape does nothing
      QVERIFY(window.isVisible());
      QTest::mouseClick(child<QPushButton>(window, "OK"), Qt::LeftButton);
    });
    backup::WARNBACK(state, folder, nullptr);
    QVERIFY(state.backupwarning);
    QVERIFY(store::GETFLAGBYREF(folder.parameterTable(), store::kBackup));
  }

 private:
  // Loads the project as selecting it does, counting the reminders it shows.
  static common::RunState reload(const ProjectDatabase& db, int& reminders) {
    // A fresh run state for each load, so what the caller checks comes from the tables and not
    // from an earlier load.
    common::RunState state;
    store::DataFolder folder(db.folder());
    forms::Navigator windows;
    // Takes the place of the real window: the load only adds one to the caller's counter and does
    // not wait for a click.
    windows.backupReminder = [&reminders](common::RunState&, store::DataFolder&, QWidget*) {
      ++reminders;
    };
    projects::RELOAD_PROJECT(state, folder, windows);
    return state;
  }
};

QTEST_MAIN(BackupReminderWindowTest)
#include "backup_reminder_window_test.moc"
