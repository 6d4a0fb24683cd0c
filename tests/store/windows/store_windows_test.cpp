// The data store's windows on the offscreen platform: the ask-to-create dialog, table
// creation in both modes, and the upgrade screen in its three states.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "common/run_state.h"
#include "engine/container.h"
#include "engine/table.h"
#include "forms/end_of_program.h"
#include "forms/service_registry.h"
#include "forms/testing/scripted_services.h"
#include "store/conversions.h"
#include "store/data_folder.h"
#include "store/lock_file.h"
#include "store/parameter_keys.h"
#include "store/schema.h"
#include "store/table_creation.h"
#include "store/windows/data_make_window.h"
#include "store/windows/make_tables_window.h"
#include "store/windows/structure_window.h"

using namespace voltrell;
using namespace voltrell::store;
using forms::Message;
using forms::MessageButtons;
using forms::MessageIcon;

namespace {

// For tests that need a finished database but not the window that usually shows its creation.
class NoProgress : public CreationProgress {
 public:
  void status(const QString&) override {}
  void box(const QString&, const QString&) override {}
};

// Counts the paint events of the widgets it watches while `lockFile` exists (the work runs).
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QString lockFile) : lockFile_(std::move(lockFile)) {}
  int duringWork = 0;

 protected:
  // Passes the event on to the base class, which does not filter it out, so the watched widgets
  // are still painted as usual.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && QFile::exists(lockFile_)) ++duringWork;
    return QObject::eventFilter(watched, event);
  }

 private:
  QString lockFile_;
};

// Ends the whole test program when the widget is missing, so callers use the result without a
// check. The names must match in case as well: "POPPM" but "PopAtt".
template <class T>
T* child(QWidget& window, const char* name) {
  T* widget = window.findChild<T*>(QString::fromLatin1(name));
  if (widget == nullptr) qFatal("no widget %s", name);
  return widget;
}

}  // namespace

// QTest calls the private slots one by one, with init before and cleanup after each; a slot ending
// in _data supplies the rows for the slot of the same name. The tests share a run state, a data
// folder and a home folder, all renewed in init. Message boxes go to a scripted service where a
// test expects or rules them out, and the windows are driven through their widgets' object names.
class StoreWindowsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    // An end requested by an earlier test would otherwise falsify the checks of endRequested.
    forms::clearEndRequest();
    data_ = std::make_unique<QTemporaryDir>();
    home_ = std::make_unique<QTemporaryDir>();
    common::RunState& state = runState();
    // Assigned in place, because windows and helpers work on this one object.
    state = common::RunState();
    // Both paths end in a slash, since file names are appended to them directly.
    state.datalocation = data_->path() + QLatin1Char('/');
    state.whereami = home_->path() + QLatin1Char('/');
    engine::engineSettings().hideDeleted = true;
  }
  void cleanup() {
    // The folder object belongs to this test's datalocation. Without the reset the next test would
    // go on using the old path.
    folder_.reset();
    forms::clearEndRequest();
  }

  // The first column is the object name of the button to click, or Esc for the key. The second is
  // whether the dialog must end as accepted, which it does for Try alone.
  void askToCreateShowsTheFolderAndAnswers_data() {
    QTest::addColumn<QString>("press");
    QTest::addColumn<bool>("warning");
    QTest::newRow("Ok") << QStringLiteral("Try") << true;
    QTest::newRow("No") << QStringLiteral("Quit") << false;
    QTest::newRow("Esc") << QStringLiteral("Esc") << false;
  }
  void askToCreateShowsTheFolderAndAnswers() {
    QFETCH(QString, press);
    QFETCH(bool, warning);
    DataMakeWindow window(runState(), nullptr);
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("Data Location"));
    QCOMPARE(child<QLineEdit>(window, "Message")->text(), QStringLiteral("Create New Database"));
    QCOMPARE(
        child<QLabel>(window, "Explanation")->text(),
        QStringLiteral("Are You Sure You Want To Create A New Voltrell Database\nIN FOLDER: ") +
            runState().datalocation);
    QCOMPARE(child<QPushButton>(window, "Try")->text(),
             QStringLiteral("&Ok - Create The New Database"));
    QCOMPARE(child<QPushButton>(window, "Quit")->text(),
             QStringLiteral("&No - Do Not Create The New Database\n(take me back to locate one)"));
    // Esc is sent to the dialog itself as a key press, since it has no button of its own.
    if (press == QStringLiteral("Esc")) {
      QTest::keyClick(&window, Qt::Key_Escape);
    } else {
      child<QPushButton>(window, press.toLatin1().constData())->click();
    }
    QVERIFY(!window.isVisible());
    QCOMPARE(window.result() == QDialog::Accepted, warning);
  }

  void immediateModeCreatesTheDatabaseAndClosesItself() {
    // Declared before the scope that refers to it: locals are destroyed in reverse order, so the
    // service outlives its registration. The other tests keep this order too.
    forms::ScriptedMessages messages;
    forms::ScopedService<forms::MessageService> scope(messages);
    MakeTablesWindow window(runState(), dataFolder(), TableCreationMode::Immediate, nullptr);
    // The window is not shown yet, so isVisible would be false for every child. isVisibleTo tells
    // whether the button would appear along with the window.
    QVERIFY(!child<QPushButton>(window, "DOIT")->isVisibleTo(&window));
    QVERIFY(!child<QPushButton>(window, "Quit")->isVisibleTo(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("Make Tables"));
    window.show();
    // Immediate mode starts the work by itself, so the test serves the event loop until the window
    // has closed.
    QTRY_VERIFY(!window.isVisible());
    QVERIFY(messages.shown().empty());
    QVERIFY(QFile::exists(data_->filePath(QStringLiteral("Voltrell.DBC"))));
    // The window object still exists after closing, and its boxes keep the last texts of the run.
    QCOMPARE(child<QLineEdit>(window, "POPPM")->text(), QStringLiteral("Done:       1 Records"));
    QCOMPARE(child<QLineEdit>(window, "PopAtt")->text(), QStringLiteral("Done:       0 Records"));
    QCOMPARE(child<QLineEdit>(window, "Message")->text(), QStringLiteral("Creating Tables"));
    QVERIFY(!runState().doitnow);
    QVERIFY(!forms::endRequested());
  }

  // Creation over a folder holding a large POPASSET: while the work runs (the lock file is
  // there) the window keeps being painted and its boxes change, step by step.
  void creationOnALargeTableKeepsTheWindowPaintedAndMoving() {
    {
      // Makes the table alone, without a container or index, so the run finds it as an old table
      // and packs it instead of creating it.
      auto assets = engine::Table::create(
          nativePath(runState().datalocation + QStringLiteral("POPASSET.DBF")),
          popAssetAsCreated().fields);
      // Groups the appends, which end with the commit below. The table and batch are closed with
      // this block, before the window starts its work.
      engine::AppendBatch batch(*assets);
      for (int record = 0; record < 60000; ++record) {
        // The second argument of arg pads the number on the left to ten characters.
        assets->append({{fields::CODE, QStringLiteral("%1").arg(record, 10).toStdString()},
                        {fields::DESCRIP, std::string("DRILL")}});
      }
      batch.commit();
    }
    forms::ScriptedMessages messages;
    forms::ScopedService<forms::MessageService> scope(messages);
    MakeTablesWindow window(runState(), dataFolder(), TableCreationMode::Immediate, nullptr);
    const QString lockFile = runState().datalocation + QStringLiteral("Locked.DCT");
    PaintCounter paints(lockFile);
    // An event filter sees the events of just those objects it is installed on, so the window and
    // its children each need it.
    window.installEventFilter(&paints);
    for (QWidget* widget : window.findChildren<QWidget*>()) widget->installEventFilter(&paints);
    QStringList seen;  // the boxes' texts as sampled while the work runs, each change once
    QTimer sampler;
    // The timer can fire during the work only if the run lets events through, so each sample is
    // itself proof of that. Samples before and after the work are dropped by the look at the lock
    // file.
    QObject::connect(&sampler, &QTimer::timeout, [&] {
      if (!QFile::exists(lockFile)) return;
      QStringList boxes;
      for (const char* box : {"POPPJ", "POPPM", "POPASSET", "POPEVENT", "PopAtt", "PopHol"}) {
        boxes << child<QLineEdit>(window, box)->text();
      }
      // One string for all six boxes, with the texts separated by bars in the order of the list
      // above. A state equal to the last one is not added again.
      const QString state = boxes.join(QLatin1Char('|'));
      if (seen.isEmpty() || seen.back() != state) seen << state;
    });
    sampler.start(2);
    window.show();
    // The default wait of five seconds may be too short for 60000 records.
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 60000);

    // Fewer than three different states would mean that the boxes jumped to their end values
    // instead of moving step by step.
    QVERIFY2(seen.size() >= 3, qPrintable(seen.join(u'\n')));
    QVERIFY(std::any_of(seen.begin(), seen.end(), [](const QString& state) {
      // Section 2, counted from zero, is POPASSET, the third name in the sampler's list.
      return state.section(QLatin1Char('|'), 2, 2) == QStringLiteral("Packing...");
    }));
    QVERIFY(paints.duringWork > 0);
    // The count is right-aligned in eight places after the colon: 60000 has three blanks before
    // it, the 0 of an empty table seven.
    QCOMPARE(child<QLineEdit>(window, "POPASSET")->text(), QStringLiteral("Done:   60000 Records"));
    QVERIFY(messages.shown().empty());
  }

  void manualModeCloseButtonChangesNothing() {
    MakeTablesWindow window(runState(), dataFolder(), TableCreationMode::Manual, nullptr);
    window.show();
    QCOMPARE(child<QLineEdit>(window, "Message")->text(),
             QStringLiteral("Database in: ") + runState().datalocation);
    QCOMPARE(child<QPushButton>(window, "DOIT")->text(), QStringLiteral("&Do It!"));
    // The labels are compared as an ordered list, so an added, renamed or moved label has to be
    // entered here too.
    QStringList labels;
    for (const QLabel* label : window.findChildren<QLabel*>()) labels << label->text();
    QCOMPARE(labels, (QStringList{QStringLiteral("Make/Index Tables"),
                                  QStringLiteral("Project General Details"),
                                  QStringLiteral("System Codes"), QStringLiteral("Assets"),
                                  QStringLiteral("Events"), QStringLiteral("Attachments"),
                                  QStringLiteral("Holidays"), QStringLiteral("Others")}));
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
    // Not even a lock file may be left: opening the window and closing it again does not touch the
    // folder.
    QVERIFY(QDir(data_->path()).isEmpty());
    QVERIFY(!forms::endRequested());
  }

  void manualModeAsksForARestartWhenDone() {
    forms::ScriptedMessages messages;
    forms::ScopedService<forms::MessageService> scope(messages);
    MakeTablesWindow window(runState(), dataFolder(), TableCreationMode::Manual, nullptr);
    window.show();
    // The click returns when the work and its message are over, so nothing has to be waited for,
    // unlike in immediate mode.
    child<QPushButton>(window, "DOIT")->click();
    QVERIFY(QFile::exists(data_->filePath(QStringLiteral("Voltrell.DBC"))));
    QCOMPARE(messages.shown().size(), std::size_t{1});
    QCOMPARE(messages.shown()[0],
             (Message{QStringLiteral("Sorry - You Now Have To Exit and ReLoad Voltrell System"),
                      QStringLiteral("Quit"), MessageIcon::None, MessageButtons::Ok}));
    // Creating tables by hand ends the program after the message, whereas immediate mode simply
    // closes its window.
    QVERIFY(forms::endRequested());
  }

  void aLockTakenMeanwhileLeavesTheWindowOpenToClose() {
    forms::ScriptedMessages messages;
    forms::ScopedService<forms::MessageService> scope(messages);
    // Taken by the test itself and held to its end, as another job would hold it.
    auto lock = DataFolderLock::take(runState().datalocation);
    QVERIFY(lock != nullptr);
    MakeTablesWindow window(runState(), dataFolder(), TableCreationMode::Immediate, nullptr);
    window.show();
    // The work begins after the window is shown, so the message has to be waited for.
    QTRY_COMPARE(messages.shown().size(), std::size_t{1});
    QCOMPARE(messages.shown()[0].text, QStringLiteral("Unable to Lock System"));
    QCOMPARE(messages.shown()[0].title, QStringLiteral("Error"));
    QVERIFY(window.isVisible());
    // Immediate mode hides this button at first. After the failure the window stays open, so the
    // user needs a way to close it.
    QVERIFY(child<QPushButton>(window, "Quit")->isVisible());
    QVERIFY(!QFile::exists(data_->filePath(QStringLiteral("Voltrell.DBC"))));
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
  }

  void aLockFileThatCannotBeMadeEndsTheProgram() {
    forms::ScriptedMessages messages;
    forms::ScopedService<forms::MessageService> scope(messages);
    // Set before the first call of dataFolder, which fixes the path at that moment. The folder
    // does not exist, so no lock file can be made in it.
    runState().datalocation = data_->path() + QStringLiteral("/gone/");
    MakeTablesWindow window(runState(), dataFolder(), TableCreationMode::Manual, nullptr);
    window.show();
    child<QPushButton>(window, "DOIT")->click();
    QCOMPARE(messages.shown().size(), std::size_t{1});
    QCOMPARE(messages.shown()[0],
             (Message{QStringLiteral("Unable to Lock System"), QStringLiteral("Error"),
                      MessageIcon::Exclamation, MessageButtons::Ok}));
    // This differs from a lock held by another job: there the window just stays open, here the
    // program is asked to end, though the message text is the same.
    QVERIFY(forms::endRequested());
  }

  // Both rows must end the same way, with one message, an end request and an untouched database.
  // They differ in what stands in the way and so in the text and title.
  void upgradeFailuresShowTheirMessageAndChangeNothing_data() {
    QTest::addColumn<bool>("lockHeld");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::newRow("lock file present")
        << true << QStringLiteral("Unable to Lock System") << QStringLiteral("Error");
    QTest::newRow("database open elsewhere")
        << false << QStringLiteral("Cannot Update - the Project is in use by another User")
        << QStringLiteral("Problem");
  }
  void upgradeFailuresShowTheirMessageAndChangeNothing() {
    QFETCH(bool, lockHeld);
    QFETCH(QString, text);
    QFETCH(QString, title);
    createDatabase();
    const QString folder = runState().datalocation;
    forms::ScriptedMessages messages;
    forms::ScopedService<forms::MessageService> scope(messages);
    // Declared outside the branches so that whichever is set stays held during the click. The
    // other stays null.
    std::unique_ptr<DataFolderLock> lock;
    std::unique_ptr<engine::Container> openElsewhere;
    if (lockHeld) {
      lock = DataFolderLock::take(folder);
      QVERIFY(lock != nullptr);
    } else {
      openElsewhere = engine::Container::open(nativePath(folder + QStringLiteral("Voltrell.DBC")));
    }
    StructureWindow window(runState(), dataFolder(), readStoredVersion(DataFolder(folder)),
                           nullptr);
    window.show();
    child<QPushButton>(window, "DOIT")->click();
    QCOMPARE(messages.shown().size(), std::size_t{1});
    QCOMPARE(messages.shown()[0],
             (Message{text, title, MessageIcon::Exclamation, MessageButtons::Ok}));
    QVERIFY(forms::endRequested());
    // The database is read while the obstacle is still in place: the version is unchanged and
    // POPASSET has no REFNO.
    QCOMPARE(readStoredVersion(DataFolder(folder)), std::string("1.00"));
    QVERIFY(!engine::Table::open(nativePath(folder + QStringLiteral("POPASSET.DBF")))
                 ->hasField(fields::REFNO));
  }

  // Follows one window from waiting to finished: first the texts and buttons offered, then the
  // update, then closing with Done.
  void upgradeScreenWaitsThenUpdates() {
    createDatabase();
    StructureWindow window(runState(), dataFolder(), readStoredVersion(dataFolder()), nullptr);
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("Updating Database Structure"));
    QCOMPARE(child<QLineEdit>(window, "Message")->text(),
             QStringLiteral("System Version: 1.01  Database Version:1.00"));
    QCOMPARE(child<QLineEdit>(window, "Message2")->text(), runState().datalocation);
    QCOMPARE(child<QPlainTextEdit>(window, "Text")->toPlainText(),
             QStringLiteral("Database Structure Not up-to-date, Update It Now\n"));
    // Done takes the place of the update button once the work is over, so the two are not shown
    // together.
    QVERIFY(!child<QPushButton>(window, "Done")->isVisible());
    QVERIFY(child<QPushButton>(window, "DOIT")->isVisible());
    QVERIFY(child<QPushButton>(window, "Quit")->isVisible());
    QCOMPARE(child<QPushButton>(window, "Done")->text(), QStringLiteral("&Done"));
    QCOMPARE(child<QPushButton>(window, "DOIT")->text(), QStringLiteral("&Update Structure Now"));
    QCOMPARE(child<QPushButton>(window, "Quit")->text(), QStringLiteral("E&xit System"));

    child<QPushButton>(window, "DOIT")->click();
    // The progress text is added after the opening line, which stays. The separator between its
    // lines shows as a newline here.
    QCOMPARE(child<QPlainTextEdit>(window, "Text")->toPlainText(),
             QStringLiteral("Database Structure Not up-to-date, Update It Now\n"
                            "Updating structure 1.01\nUpdate Completed"));
    // The status text replaces the version line. Its trailing blanks come from the program's
    // version, padded to ten characters.
    QCOMPARE(child<QLineEdit>(window, "Message")->text(),
             QStringLiteral("Updating Database Structure from 1.00 to 1.01      "));
    QVERIFY(child<QPushButton>(window, "Done")->isVisible());
    QVERIFY(!child<QPushButton>(window, "DOIT")->isVisible());
    QCOMPARE(readStoredVersion(dataFolder()), std::string("1.01"));
    child<QPushButton>(window, "Done")->click();
    QVERIFY(!window.isVisible());
    // Unlike table creation by hand, a finished update lets the program go on.
    QVERIFY(!forms::endRequested());
    QCOMPARE(runState().userid, QStringLiteral("C"));
  }

  // No database is created for this test. The version passed to the window alone decides that it
  // shows the newer state.
  void aNewerDatabaseIsViewOnly() {
    StructureWindow window(runState(), dataFolder(), "1.02", nullptr);
    window.show();
    QCOMPARE(child<QPlainTextEdit>(window, "Text")->toPlainText(),
             QStringLiteral("This copy of the system is out-of-date.\n"
                            "Contact support to get it updated ASAP. \n"
                            "Your User Rights Have been set to View Only.\n"));
    // Already set when the window has been shown, before any button is pressed.
    QCOMPARE(runState().userid, QStringLiteral("U"));
    QVERIFY(child<QPushButton>(window, "Done")->isVisible());
    QVERIFY(!child<QPushButton>(window, "DOIT")->isVisible());
    // Done is offered as well, but Quit asks the program to end.
    child<QPushButton>(window, "Quit")->click();
    QVERIFY(forms::endRequested());
  }

  // The first call finds 1.00 and opens the screen, which the helper closes without updating. The
  // version is then set to 1.01 by hand, and the second call must open nothing.
  void theCheckShowsTheScreenOnlyWhenTheVersionsDiffer() {
    createDatabase();
    QCOMPARE(windowsShownBy([this] { UPDATE_STRU(runState(), dataFolder(), nullptr); }),
             QStringList{QStringLiteral("STRUCTURE")});
    {
      // Kept in a block of its own so that the table is closed before the check runs again.
      auto poppm =
          engine::Table::open(nativePath(runState().datalocation + QStringLiteral("POPPM.DBF")));
      SETDESCBYREF(*poppm, kStructureVersion, "1.01");
    }
    QCOMPARE(windowsShownBy([this] { UPDATE_STRU(runState(), dataFolder(), nullptr); }),
             QStringList{});
  }

 private:
  common::RunState& runState() { return state_; }
  // The folder of `datalocation`, made at its first use in a test.
  DataFolder& dataFolder() {
    // A later change of datalocation within the same test is not followed, as the object is made
    // once and kept until cleanup.
    if (!folder_) folder_ = std::make_unique<DataFolder>(runState().datalocation);
    return *folder_;
  }
  // The home folder has no DEFAULTS folder, so the new database gets version 1.00. By default a
  // failed comparison leaves this helper but not the calling test.
  void createDatabase() {
    NoProgress progress;
    QCOMPARE(
        createPackAndReindex(
            dataFolder(), DataFolder(runState().whereami + QStringLiteral("DEFAULTS/")), progress),
        CreationOutcome::Done);
  }

  // Runs work and closes every modal window it opens, returning their names.
  static QStringList windowsShownBy(const std::function<void()>& work) {
    QStringList shown;
    QTimer closer;
    // The work blocks inside the modal window's own event loop, and the timer fires from there. If
    // no modal window is open, a tick does nothing, so work that opens none gives an empty list.
    QObject::connect(&closer, &QTimer::timeout, [&shown] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        shown << modal->objectName();
        modal->close();
        // Ends the dialog's loop even if it did not accept the close, so that the work can return
        // instead of hanging the test.
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->done(QDialog::Rejected);
      }
    });
    closer.start(20);
    work();
    return shown;
  }

  common::RunState state_;
  std::unique_ptr<DataFolder> folder_;
  std::unique_ptr<QTemporaryDir> data_;
  std::unique_ptr<QTemporaryDir> home_;
};

// Supplies main with an application object, which widgets need before they can be created. The
// include after it holds the generated code for the Q_OBJECT class, which is declared in a source
// file and not in a header.
QTEST_MAIN(StoreWindowsTest)
#include "store_windows_test.moc"
