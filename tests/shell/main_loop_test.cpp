// The main loop's steps in order, with scripted windows plugged into its seams: leaving the
// picker quits, a held lock file refuses the folder, a stale one is removed, declining
// table creation returns to the picker, an opened database updates the settings file and
// its folders before the main menu, and a window that ends the program stops the loop.
#include "shell/main_loop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "common/run_state.h"
#include "forms/end_of_program.h"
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

void touch(const QString& path) {
  QFile file(path);
  file.open(QIODevice::WriteOnly);
}

}  // namespace

class MainLoopTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> root_;
  RunState state_;
  QStringList steps_;  // what ran, in order
  QStringList picks_;  // folders the scripted picker returns in turn ("" leaves it)
  QString regs_;       // <root>/Regs/
  QString site_;       // <root>/Regs/Site1/
  ScriptedMessages messages_;

  MainLoopSteps scriptedSteps() {
    MainLoopSteps steps;
    steps.pickDatabase = [this](RunState& state) {
      steps_ << QStringLiteral("picker");
      state.datalocation = picks_.isEmpty() ? QString() : picks_.takeFirst();
    };
    steps.lockFilePresent = [this](const store::DataFolder& folder) {
      steps_ << QStringLiteral("lock test");
      if (folder.path().endsWith(QStringLiteral("held/"))) return true;
      QFile::remove(folder.path() + QStringLiteral("LOCKED.DCT"));
      return false;
    };
    steps.askToCreate = [this](const RunState&) {
      steps_ << QStringLiteral("ask");
      return false;
    };
    steps.createTables = [this](RunState&, store::DataFolder&) { steps_ << QStringLiteral("create"); };
    steps.checkStructure = [this](RunState&, store::DataFolder&) {
      steps_ << QStringLiteral("structure");
    };
    steps.mainMenu = [this](RunState& state, store::DataFolder&) {
      steps_ << QStringLiteral("menu");
      state.project = QStringLiteral("1234");
    };
    return steps;
  }

 private slots:
  void init() {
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
    touch(state_.whereami + QStringLiteral("PKZIP25.EXE"));
    picks_ << site_;
    runMainLoop(state_, scriptedSteps());

    QCOMPARE(steps_, (QStringList{QStringLiteral("picker"), QStringLiteral("structure"),
                                  QStringLiteral("menu"), QStringLiteral("picker")}));
    QCOMPARE(state_.base_path, regs_);
    QCOMPARE(state_.project, QString());
    QCOMPARE(QDir::currentPath() + QLatin1Char('/'), site_);
    QVERIFY(!QFile::exists(state_.whereami + QStringLiteral("PKZIP25.EXE")));
    QVERIFY(QFileInfo(state_.whereami + QStringLiteral("DEFAULTS")).isDir());
    QVERIFY(QFileInfo(state_.tempdir).isDir());
    QVERIFY(QFileInfo(state_.doclocation).isDir());
    QFile ini(state_.inifile);
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QStringList lines = settingsFileLines(ini.readAll());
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
    QVERIFY(QFile::link(elsewhere, root_->path() + QStringLiteral("/tmp")));
    picks_ << site_;
    runMainLoop(state_, scriptedSteps());
    QCOMPARE(state_.tempdir, state_.whereami + QStringLiteral("Temp/"));
    QCOMPARE(QFile::permissions(state_.tempdir) & 0x0077, QFileDevice::Permissions());
  }

  void aHeldLockFileRefusesTheFolderAndQuits() {
    ScopedService<MessageService> scope(messages_);
    const QString held = regs_ + QStringLiteral("held/");
    QDir().mkpath(held);
    touch(held + QStringLiteral("LOCKED.DCT"));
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
    QCOMPARE(steps_.mid(0, 3), (QStringList{QStringLiteral("picker"), QStringLiteral("lock test"),
                                            QStringLiteral("structure")}));
    QVERIFY(messages_.shown().empty());
  }

  void aLockFileHeldByARunningJobRefusesTheFolder() {
    ScopedService<MessageService> scope(messages_);
    touch(site_ + QStringLiteral("Voltrell.DBC"));
    const auto job = store::DataFolderLock::take(site_);
    QVERIFY(job != nullptr);
    picks_ << site_;
    MainLoopSteps steps = scriptedSteps();
    steps.lockFilePresent = [](const store::DataFolder& folder) { return folder.lockFilePresent(); };
    runMainLoop(state_, steps);
    QVERIFY(endRequested());
    QCOMPARE(messages_.shown().size(), std::size_t(1));
    QCOMPARE(messages_.shown().front().text, QStringLiteral("System Is Locked - Try Later"));
    QVERIFY(!steps_.contains(QStringLiteral("structure")));
  }

  void decliningToCreateReturnsToThePickerUntouched() {
    ScopedService<MessageService> scope(messages_);
    picks_ << site_;
    runMainLoop(state_, scriptedSteps());
    QCOMPARE(steps_, (QStringList{QStringLiteral("picker"), QStringLiteral("ask"),
                                  QStringLiteral("picker")}));
    QCOMPARE(QDir(site_).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
  }

  void aWindowThatEndsTheProgramStopsTheLoop() {
    ScopedService<MessageService> scope(messages_);
    touch(site_ + QStringLiteral("Voltrell.DBC"));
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
