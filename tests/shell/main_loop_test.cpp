// The main loop's steps in order, with scripted windows plugged into its seams: leaving the
// picker quits, a database that an interrupted restore left aside and that cannot be put back
// is not opened, a held lock file refuses the folder, a stale one is removed, declining
// table creation returns to the picker, an opened database updates the settings file and
// its folders before the main menu, and a window that ends the program stops the loop.
#include "shell/main_loop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "common/run_state.h"
#include "engine/error.h"
#include "forms/end_of_program.h"
#include "forms/failure.h"
#include "forms/service_registry.h"
#include "forms/testing/scripted_services.h"
#include "shell/state/settings_file.h"
#include "store/data_folder.h"
#include "store/lock_file.h"

using namespace voltrell;
using namespace voltrell::forms;
using namespace voltrell::shell;
using common::RunState;

namespace {

// Creates an empty file, or empties one that is there. Its folder must exist already, since
// opening a file for writing makes no folders.
void touch(const QString& path) {
  QFile file(path);
  file.open(QIODevice::WriteOnly);
}

// The line of main_loop.cpp on which the step of that name is run.
int lineOfStep(const QString& procedure) {
  // The source is read while the test runs, so VOLTRELL_SOURCE_DIR must name the tree that the
  // tested loop was built from, or the line numbers will not agree.
  QFile source(QStringLiteral(VOLTRELL_SOURCE_DIR "/src/shell/main_loop.cpp"));
  if (!source.open(QIODevice::ReadOnly)) return -1;
  // This is a plain text search: in main_loop.cpp the start of each call, up to the closing quote
  // of the step's name, has to stay on one line in exactly this spelling to be found.
  const QString call = QStringLiteral("runStep(QStringLiteral(\"%1\")").arg(procedure);
  const QStringList lines = QString::fromUtf8(source.readAll()).split(QLatin1Char('\n'));
  for (int i = 0; i < lines.size(); ++i) {
    if (lines[i].contains(call)) return i + 1;
  }
  return -1;
}

}  // namespace

class MainLoopTest : public QObject {
  Q_OBJECT

 private:
  // Held by pointer so that init() can replace it: assigning a new folder deletes the previous
  // test's folder with its contents.
  std::unique_ptr<QTemporaryDir> root_;
  RunState state_;
  QStringList steps_;  // what ran, in order
  QStringList picks_;  // folders the scripted picker returns in turn ("" leaves it)
  QString regs_;       // <root>/Regs/
  QString site_;       // <root>/Regs/Site1/
  ScriptedMessages messages_;

  // The default script opens a database that has its container and declines creation for one that
  // has not. The lambdas write to this object's lists, and tests overwrite single members of the
  // returned value to change one step.
  MainLoopSteps scriptedSteps() {
    MainLoopSteps steps;
    steps.pickDatabase = [this](RunState& state) {
      steps_ << QStringLiteral("picker");
      // Once picks_ is used up the picker leaves an empty location, which ends the loop. That is
      // why a test with one folder that runs to the end sees "picker" twice.
      state.datalocation = picks_.isEmpty() ? QString() : picks_.takeFirst();
    };
    // An empty string means that nothing stands in the way of opening; other text is the reason
    // shown to the user.
    steps.recoverRestore = [](const store::DataFolder&) { return QString(); };
    // The loop asks this only when the folder has a LOCKED.DCT, so "lock test" is missing from the
    // expected steps of tests that do not create one.
    steps.lockFilePresent = [this](const store::DataFolder& folder) {
      steps_ << QStringLiteral("lock test");
      // The folder's name decides the case: a path ending in "held/" counts as locked, and in
      // another folder the file is treated as stale and deleted, as the real test would do.
      if (folder.path().endsWith(QStringLiteral("held/"))) return true;
      QFile::remove(folder.path() + QStringLiteral("LOCKED.DCT"));
      return false;
    };
    // Leaves no entry in steps_, so the expected lists pass over the table check even though the
    // loop runs it.
    steps.checkTables = [](RunState&, store::DataFolder&) {};
    steps.databaseComplete = [](const store::DataFolder& folder) { return folder.hasContainer(); };
    steps.askToCreate = [this](const RunState&) {
      steps_ << QStringLiteral("ask");
      return false;
    };
    steps.createTables = [this](RunState&, store::DataFolder&) {
      steps_ << QStringLiteral("create");
    };
    steps.checkStructure = [this](RunState&, store::DataFolder&) {
      steps_ << QStringLiteral("structure");
    };
    steps.mainMenu = [this](RunState& state, store::DataFolder&) {
      steps_ << QStringLiteral("menu");
      // Leaves a project selected, so that a test can see the loop clear it after the menu closes.
      state.project = QStringLiteral("1234");
    };
    return steps;
  }

 private slots:
  // Qt Test runs this before each test and before each row of a data-driven one, so no row sees
  // the files or lists of another.
  void init() {
    // The end request is kept outside this object and would otherwise carry over from a test that
    // ended the program, stopping the next loop early.
    clearEndRequest();
    root_ = std::make_unique<QTemporaryDir>();
    const QString root = root_->path() + QLatin1Char('/');
    state_ = RunState{};
    state_.whereami = root + QStringLiteral("W/");
    state_.inifile = state_.whereami + QStringLiteral("Voltrell.INI");
    state_.tempdir = root + QStringLiteral("tmp/");
    state_.doclocation = state_.whereami + QStringLiteral("WorkStation/");
    regs_ = root + QStringLiteral("Regs/");
    site_ = regs_ + QStringLiteral("Site1/");
    // Only the program folder and the site folder are made. The temporary and document folders are
    // left out on purpose, so that finding them later proves the loop created them.
    QDir().mkpath(state_.whereami);
    QDir().mkpath(site_);
    steps_.clear();
    picks_.clear();
    messages_ = ScriptedMessages{};
  }
  void cleanup() { clearEndRequest(); }

  void leavingThePickerQuits() {
    ScopedService<MessageService> scope(messages_);
    runMainLoop(state_, scriptedSteps());
    QVERIFY(endRequested());
    QCOMPARE(steps_, QStringList{QStringLiteral("picker")});
  }

  void anOpenedDatabaseGoesThroughEveryStepAndBackToThePicker() {
    ScopedService<MessageService> scope(messages_);
    touch(site_ + QStringLiteral("voltrell.dbc"));  // names match without regard to case
    // Put here only to be found gone after the run: opening a database deletes it from the program
    // folder.
    touch(state_.whereami + QStringLiteral("PKZIP25.EXE"));
    picks_ << site_;
    runMainLoop(state_, scriptedSteps());

    QCOMPARE(steps_, (QStringList{QStringLiteral("picker"), QStringLiteral("structure"),
                                  QStringLiteral("menu"), QStringLiteral("picker")}));
    // The base path is the parent of the folder picked: <root>/Regs/Site1/ gives <root>/Regs/.
    QCOMPARE(state_.base_path, regs_);
    // The scripted menu had set "1234"; the loop must have emptied it before returning to the
    // picker.
    QCOMPARE(state_.project, QString());
    QCOMPARE(QDir::currentPath() + QLatin1Char('/'), site_);
    QVERIFY(!QFile::exists(state_.whereami + QStringLiteral("PKZIP25.EXE")));
    QVERIFY(QFileInfo(state_.whereami + QStringLiteral("DEFAULTS")).isDir());
    QVERIFY(QFileInfo(state_.tempdir).isDir());
    QVERIFY(QFileInfo(state_.doclocation).isDir());
    QFile ini(state_.inifile);
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QStringList lines = settingsFileLines(ini.readAll());
    // Positions count from 0: the sixth line holds the folder opened and the seventh its base
    // path.
    QCOMPARE(lines.at(0), QStringLiteral("MULTIPLE"));
    QCOMPARE(lines.at(5), site_);
    QCOMPARE(lines.at(6), regs_);
    QVERIFY(messages_.shown().empty());
  }

  void aTempFolderThatIsALinkIsReplacedByAPrivateOne() {
    ScopedService<MessageService> scope(messages_);
    touch(site_ + QStringLiteral("Voltrell.DBC"));
    const QString elsewhere = root_->path() + QStringLiteral("/elsewhere");
    QDir().mkpath(elsewhere);
    // The link takes the very path that init() gave as tempdir, which works because nothing has
    // created that folder yet.
    QVERIFY(QFile::link(elsewhere, root_->path() + QStringLiteral("/tmp")));
    picks_ << site_;
    runMainLoop(state_, scriptedSteps());
    QCOMPARE(state_.tempdir, state_.whereami + QStringLiteral("Temp/"));
    // The mask covers read, write and execute for the group and for others; none of these bits may
    // be set, so only the owner can enter.
    QCOMPARE(QFile::permissions(state_.tempdir) & 0x0077, QFileDevice::Permissions());
  }

  void aHeldLockFileRefusesTheFolderAndQuits() {
    ScopedService<MessageService> scope(messages_);
    const QString held = regs_ + QStringLiteral("held/");
    QDir().mkpath(held);
    touch(held + QStringLiteral("LOCKED.DCT"));
    // With the container present the folder could be opened, so the lock alone accounts for the
    // refusal.
    touch(held + QStringLiteral("Voltrell.DBC"));
    picks_ << held;
    runMainLoop(state_, scriptedSteps());

    QCOMPARE(steps_, (QStringList{QStringLiteral("picker"), QStringLiteral("lock test")}));
    QVERIFY(endRequested());
    QCOMPARE(messages_.shown().size(), std::size_t(1));
    QCOMPARE(messages_.shown().front(),
             (Message{QStringLiteral("System Is Locked - Try Later"),
                      held + QStringLiteral("LOCKED.DCT exists"), MessageIcon::Exclamation,
                      MessageButtons::OkCancel}));
  }

  void aStaleLockFileIsRemovedSilently() {
    ScopedService<MessageService> scope(messages_);
    touch(site_ + QStringLiteral("LOCKED.DCT"));
    touch(site_ + QStringLiteral("Voltrell.DBC"));
    picks_ << site_;
    runMainLoop(state_, scriptedSteps());
    // Only the first three steps matter here: the structure check straight after the lock test
    // shows that the database was opened.
    QCOMPARE(steps_.mid(0, 3), (QStringList{QStringLiteral("picker"), QStringLiteral("lock test"),
                                            QStringLiteral("structure")}));
    QVERIFY(messages_.shown().empty());
  }

  void aLockFileHeldByARunningJobRefusesTheFolder() {
    ScopedService<MessageService> scope(messages_);
    touch(site_ + QStringLiteral("Voltrell.DBC"));
    // A real lock, held by this object until the test returns, so it is still in force while the
    // loop runs.
    const auto job = store::DataFolderLock::take(site_);
    QVERIFY(job != nullptr);
    picks_ << site_;
    MainLoopSteps steps = scriptedSteps();
    // The scripted version would call this folder's lock stale and delete the file, so the
    // folder's own check is used instead.
    steps.lockFilePresent = [](const store::DataFolder& folder) {
      return folder.lockFilePresent();
    };
    runMainLoop(state_, steps);
    QVERIFY(endRequested());
    QCOMPARE(messages_.shown().size(), std::size_t(1));
    QCOMPARE(messages_.shown().front().text, QStringLiteral("System Is Locked - Try Later"));
    QVERIFY(!steps_.contains(QStringLiteral("structure")));
  }

  void aDatabaseThatCannotBePutBackAfterAnInterruptedRestoreIsNotOpened() {
    ScopedService<MessageService> scope(messages_);
    // The lock file is there to show the order: recovery is tried first, and when it fails the
    // lock test is never reached, so steps_ holds the picker alone.
    touch(site_ + QStringLiteral("LOCKED.DCT"));
    picks_ << site_;
    MainLoopSteps steps = scriptedSteps();
    QString recovered;
    steps.recoverRestore = [&recovered](const store::DataFolder& folder) {
      recovered = folder.path();
      return QStringLiteral("/Regs/.Site1-restore-a1b2c3.old: cannot be renamed back");
    };
    runMainLoop(state_, steps);
    QCOMPARE(recovered, site_);
    QCOMPARE(steps_, QStringList{QStringLiteral("picker")});
    QVERIFY(endRequested());
    QCOMPARE(messages_.shown().size(), std::size_t(1));
    QCOMPARE(messages_.shown().front().title, QStringLiteral("Interrupted Restore"));
    QVERIFY(messages_.shown().front().text.endsWith(
        QStringLiteral("\r\n/Regs/.Site1-restore-a1b2c3.old: cannot be renamed back")));
  }

  void decliningToCreateReturnsToThePickerUntouched() {
    ScopedService<MessageService> scope(messages_);
    picks_ << site_;
    runMainLoop(state_, scriptedSteps());
    QCOMPARE(steps_, (QStringList{QStringLiteral("picker"), QStringLiteral("ask"),
                                  QStringLiteral("picker")}));
    // Declining must leave the folder as empty as init() made it.
    QCOMPARE(QDir(site_).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
  }

  // Each step fails in turn; the failure is reported once, under the step's name and the line
  // that runs it, and no later step runs.
  void aFailureNamesItsStepAndLine_data() {
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<bool>("hasContainer");
    QTest::addColumn<QString>("ran");  // the steps that ran, blank-separated
    QTest::newRow("picker") << "GET_DATALOCATION" << true << "picker";
    // Expects only "picker" because the failing replacement records nothing before it throws.
    QTest::newRow("table check") << "CHECK_TABLES" << true << "picker";
    QTest::newRow("ask to create") << "DATAMAKE" << false << "picker ask";
    QTest::newRow("table creation") << "MAKETABL" << false << "picker ask create";
    // This step runs after the table check and before the structure check, neither of which leaves
    // a mark here, so "picker" stands alone.
    QTest::newRow("settings file") << "UPDATE_INIFILE" << true << "picker";
    QTest::newRow("structure check") << "UPDATE_STRU" << true << "picker structure";
    QTest::newRow("main menu") << "MENUMAIN" << true << "picker structure menu";
  }
  void aFailureNamesItsStepAndLine() {
    QFETCH(QString, procedure);
    QFETCH(bool, hasContainer);
    QFETCH(QString, ran);
    if (hasContainer) touch(site_ + QStringLiteral("Voltrell.DBC"));
    // The second folder gives a loop that wrongly went on after the failure something to open, and
    // the extra steps would show in steps_.
    picks_ << site_ << site_;
    const auto fail = [] {
      throw engine::EngineError(engine::ErrorKind::Io, engine::ErrorNumber::ReadFailed,
                                "Read failed", "/data/POPPM.DBF");
    };
    MainLoopSteps steps = scriptedSteps();
    if (procedure == u"GET_DATALOCATION") {
      steps.pickDatabase = [this, fail](RunState&) {
        steps_ << QStringLiteral("picker");
        fail();
      };
    } else if (procedure == u"CHECK_TABLES") {
      steps.checkTables = [fail](RunState&, store::DataFolder&) { fail(); };
    } else if (procedure == u"DATAMAKE") {
      steps.askToCreate = [this, fail](const RunState&) -> bool {
        steps_ << QStringLiteral("ask");
        fail();
        return true;
      };
    } else if (procedure == u"MAKETABL") {
      // Creation is reached only after a Yes, so the default answer has to be replaced as well.
      steps.askToCreate = [this](const RunState&) {
        steps_ << QStringLiteral("ask");
        return true;
      };
      steps.createTables = [this, fail](RunState&, store::DataFolder&) {
        steps_ << QStringLiteral("create");
        fail();
      };
    } else if (procedure == u"UPDATE_INIFILE") {
      // The picker has written the file; the next write goes to a folder that is not there.
      steps.checkTables = [](RunState& state, store::DataFolder&) {
        // The folder "gone" is never made, so the write fails by itself, without a scripted throw.
        state.inifile = state.whereami + QStringLiteral("gone/Voltrell.INI");
      };
    } else if (procedure == u"UPDATE_STRU") {
      steps.checkStructure = [this, fail](RunState&, store::DataFolder&) {
        steps_ << QStringLiteral("structure");
        fail();
      };
    } else {
      steps.mainMenu = [this, fail](RunState&, store::DataFolder&) {
        steps_ << QStringLiteral("menu");
        fail();
      };
    }
    std::vector<Failure> failures;
    setFailureHandler([&failures](const Failure& failure) {
      failures.push_back(failure);
      // Without this the loop would go back to the picker after reporting the failure.
      requestEnd();
    });
    runMainLoop(state_, steps);
    // The handler refers to the local list, so it is removed before the checks: a failed QCOMPARE
    // returns at once and would leave it pointing at a list that is gone.
    setFailureHandler({});

    QCOMPARE(failures.size(), std::size_t(1));
    QCOMPARE(failures[0].procedure, procedure);
    // A result of -1 means the call's text was not found, which this tells apart from a wrong line
    // number.
    QVERIFY(lineOfStep(procedure) > 0);
    QCOMPARE(failures[0].line, lineOfStep(procedure));
    QCOMPARE(steps_, ran.split(QLatin1Char(' ')));
  }

  void anIncompleteDatabaseIsOfferedTableCreationAgain() {
    ScopedService<MessageService> scope(messages_);
    touch(site_ + QStringLiteral("Voltrell.DBC"));
    picks_ << site_;
    bool created = false;
    MainLoopSteps steps = scriptedSteps();
    // The container exists, yet the database counts as incomplete until createTables sets the
    // shared flag. The loop must then carry on to the structure check without asking again.
    steps.databaseComplete = [&created](const store::DataFolder&) { return created; };
    steps.askToCreate = [this](const RunState&) {
      steps_ << QStringLiteral("ask");
      return true;
    };
    steps.createTables = [this, &created](RunState&, store::DataFolder&) {
      steps_ << QStringLiteral("create");
      created = true;
    };
    runMainLoop(state_, steps);
    QCOMPARE(steps_, (QStringList{QStringLiteral("picker"), QStringLiteral("ask"),
                                  QStringLiteral("create"), QStringLiteral("structure"),
                                  QStringLiteral("menu"), QStringLiteral("picker")}));
  }

  void aWindowThatEndsTheProgramStopsTheLoop() {
    ScopedService<MessageService> scope(messages_);
    touch(site_ + QStringLiteral("Voltrell.DBC"));
    // The second folder would be opened if the loop ignored the request, adding more steps to the
    // list.
    picks_ << site_ << site_;
    MainLoopSteps steps = scriptedSteps();
    steps.checkStructure = [this](RunState&, store::DataFolder&) {
      steps_ << QStringLiteral("structure");
      requestEnd();  // "Exit System"
    };
    runMainLoop(state_, steps);
    QCOMPARE(steps_, (QStringList{QStringLiteral("picker"), QStringLiteral("structure")}));
  }
};

QTEST_MAIN(MainLoopTest)
#include "main_loop_test.moc"
