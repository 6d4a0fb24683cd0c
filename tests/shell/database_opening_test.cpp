// Opening a database whose files were left damaged or half made, through the program's own
// steps on the offscreen platform: a creation killed at several points is offered table
// creation again and opens complete; a damaged index is announced, rebuilt and the database
// opens with every index agreeing with its table; a table with a damaged header is named in
// a message and the program ends with nothing written; a database that an interrupted restore
// left aside is put back and opens.
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "common/run_state.h"
#include "engine/table.h"
#include "forms/end_of_program.h"
#include "forms/failure.h"
#include "forms/service_registry.h"
#include "forms/testing/scripted_services.h"
#include "forms/testing/widget_lookup.h"
#include "shell/main_loop.h"
#include "shell/program_steps.h"
#include "store/conversions.h"
#include "store/data_folder.h"
#include "store/schema.h"
#include "store/structure_upgrade.h"
#include "store/table_creation.h"

using namespace voltrell;
using namespace voltrell::forms;

namespace {

class NoProgress : public store::CreationProgress, public store::UpgradeProgress {
 public:
  void status(const QString&) override {}
  void box(const QString&, const QString&) override {}
  void append(const QString&) override {}
};

// Answers the windows of opening a database as a user would: "Ok - Create The New
// Database", then "Update Structure Now" and "Done". Records every window that was on top.
class OpeningUser {
 public:
  OpeningUser() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start(10);
  }
  const QStringList& seen() const { return seen_; }

 private:
  static void press(QWidget& window, const char* button) {
    QMetaObject::invokeMethod(child<QPushButton>(window, button), &QPushButton::click,
                              Qt::QueuedConnection);
  }
  void poll() {
    QWidget* top = QApplication::activeModalWidget();
    if (top == nullptr || !top->isVisible() || handled_.contains(top)) return;
    // Held as guarded pointers: a later window may be made at the address of a closed one.
    handled_ << top;
    seen_ << top->objectName();
    if (top->objectName() == u"DATAMAKE") press(*top, "Try");
    if (top->objectName() == u"STRUCTURE") {
      press(*top, "DOIT");
      clickWhenEnabled(child<QPushButton>(*top, "Done"));
    }
  }
  QTimer timer_;
  QList<QPointer<QWidget>> handled_;
  QStringList seen_;
};

QByteArray folderDigest(const QString& folder) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
  for (const QString& name : names) {
    QFile file(folder + name);
    if (!file.open(QIODevice::ReadOnly)) return {};
    hash.addData(name.toUtf8());
    hash.addData(file.readAll());
  }
  return hash.result();
}

void cutFile(const QString& path, qint64 size) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::ReadWrite));
  QVERIFY(file.resize(size));
}

}  // namespace

class DatabaseOpeningTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> root_;
  common::RunState state_;
  QString site_;
  bool menuReached_ = false;
  bool completeAtMenu_ = false;
  std::vector<Failure> failures_;

  std::vector<Message> shown_;  // the messages of the last opening
  QStringList seen_;            // its windows

  // Opens the site once through the program's steps, answered by an OpeningUser, with the
  // messages recorded; the main menu only records that it was reached and how the folder
  // was then.
  void openTheSite() {
    ScriptedMessages messages;
    ScopedService<MessageService> scope(messages);
    OpeningUser user;
    QMainWindow mainWindow;
    shell::MainLoopSteps steps = shell::programSteps(mainWindow);
    QStringList picks{site_};
    steps.pickDatabase = [picks](common::RunState& state) mutable {
      state.datalocation = picks.isEmpty() ? QString() : picks.takeFirst();
    };
    steps.mainMenu = [this](common::RunState&, store::DataFolder& folder) {
      menuReached_ = true;
      completeAtMenu_ = store::databaseComplete(folder);
    };
    shell::runMainLoop(state_, steps);
    shown_ = messages.shown();
    seen_ = user.seen();
  }

  void makeDatabase() {
    NoProgress progress;
    store::DataFolder folder(site_);
    QCOMPARE(store::createPackAndReindex(folder, store::DataFolder(site_ + QStringLiteral("x/")),
                                         progress),
             store::CreationOutcome::Done);
    QCOMPARE(store::upgradeStructure(folder, "1.01", progress), store::UpgradeOutcome::Done);
  }

  // `xbase check` on every table of the database.
  static void verifyIndexesClean(const QString& folder) {
    for (const store::TableDef* def : store::databaseTables()) {
      QProcess check;
      check.setProcessChannelMode(QProcess::MergedChannels);
      check.start(QStringLiteral(XBASE_TOOL),
                  {QStringLiteral("check"),
                   folder + QString::fromStdString(def->name) + QStringLiteral(".DBF")});
      QVERIFY(check.waitForFinished(30000));
      QVERIFY2(check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0,
               check.readAll().constData());
    }
  }

  static int versionRecords(const QString& folder) {
    auto poppm = engine::Table::open(store::nativePath(folder + QStringLiteral("POPPM.DBF")));
    int count = 0;
    for (poppm->goTop(); !poppm->eof(); poppm->skip()) {
      if (store::trimmed(poppm->text(store::fields::DESIGNATOR)) == "0" &&
          store::trimmed(poppm->text(store::fields::CODE)) == "-1") {
        ++count;
      }
    }
    return count;
  }

 private slots:
  void init() {
    clearEndRequest();
    root_ = std::make_unique<QTemporaryDir>();
    const QString root = root_->path() + QLatin1Char('/');
    state_ = common::RunState{};
    state_.whereami = root + QStringLiteral("W/");
    state_.inifile = state_.whereami + QStringLiteral("Voltrell.INI");
    state_.tempdir = root + QStringLiteral("tmp/");
    state_.doclocation = state_.whereami + QStringLiteral("WorkStation/");
    site_ = root + QStringLiteral("Regs/Site1/");
    QDir().mkpath(state_.whereami);
    QDir().mkpath(site_);
    engine::engineSettings().hideDeleted = true;
    menuReached_ = completeAtMenu_ = false;
    failures_.clear();
    setFailureHandler([this](const Failure& failure) {
      failures_.push_back(failure);
      requestEnd();
    });
  }
  void cleanup() {
    setFailureHandler({});
    clearEndRequest();
  }

  void aKilledCreationIsOfferedAgainAndOpensComplete_data() {
    QTest::addColumn<QString>("killAt");
    QTest::newRow("container made, no table") << "status:Creating Tables";
    QTest::newRow("POPPM seeded, not indexed") << "POPPM:Indexing POPPM...";
    QTest::newRow("before POPATT") << "PopAtt:POPATT...";
    QTest::newRow("before POPHOL") << "PopHol:POPHOL...";
  }
  void aKilledCreationIsOfferedAgainAndOpensComplete() {
    QFETCH(QString, killAt);
    QProcess creation;
    creation.start(QStringLiteral(INTERRUPTED_CREATION), {site_, killAt});
    QVERIFY(creation.waitForFinished(30000));
    QCOMPARE(creation.exitStatus(), QProcess::CrashExit);
    QVERIFY(QFile::exists(site_ + QStringLiteral("Locked.DCT")));
    QVERIFY(!store::databaseComplete(store::DataFolder(site_)));

    openTheSite();

    QVERIFY(failures_.empty());
    // Table creation may close itself between two looks of the user.
    QStringList seen = seen_;
    seen.removeAll(QStringLiteral("MAKETABL"));
    QCOMPARE(seen, (QStringList{QStringLiteral("DATAMAKE"), QStringLiteral("STRUCTURE")}));
    QVERIFY(shown_.empty());
    QVERIFY(menuReached_);
    QVERIFY(completeAtMenu_);
    QCOMPARE(store::readStoredVersion(store::DataFolder(site_)), std::string("1.01"));
    QCOMPARE(versionRecords(site_), 1);
    verifyIndexesClean(site_);
  }

  void aDamagedIndexIsRebuiltAndTheDatabaseOpens_data() {
    QTest::addColumn<QString>("index");
    QTest::addColumn<qint64>("size");
    QTest::newRow("POPPM.CDX cut short") << "POPPM.CDX" << qint64(700);
    QTest::newRow("POPASSET.CDX cut short") << "POPASSET.CDX" << qint64(1000);
    QTest::newRow("POPASSET.CDX empty") << "POPASSET.CDX" << qint64(0);
  }
  void aDamagedIndexIsRebuiltAndTheDatabaseOpens() {
    QFETCH(QString, index);
    QFETCH(qint64, size);
    makeDatabase();
    cutFile(site_ + index, size);
    const QString table = index.left(index.indexOf(QLatin1Char('.')));

    openTheSite();

    QVERIFY(failures_.empty());
    QCOMPARE(shown_.size(), std::size_t(1));
    QCOMPARE(shown_[0], (Message{QStringLiteral("The Index Of ") + site_ + table +
                                     QStringLiteral(".DBF Is Damaged\r\nIt Will Be Rebuilt Now"),
                                 QStringLiteral("Damaged Index"), MessageIcon::Exclamation,
                                 MessageButtons::Ok}));
    QVERIFY(seen_.isEmpty());
    QVERIFY(menuReached_);
    QVERIFY(!QFile::exists(site_ + QStringLiteral("Locked.DCT")));
    auto rebuilt = engine::Table::open(store::nativePath(site_ + table + QStringLiteral(".DBF")));
    for (const engine::TagSpec& tag : store::schemaTags(*rebuilt, table.toStdString())) {
      QVERIFY2(store::hasTag(*rebuilt, tag), tag.name.c_str());
    }
    verifyIndexesClean(site_);
  }

  // A restore killed between its two renames left the database aside and the unpacked copy
  // beside it, with no data folder (or an empty one, as the picker makes a missing folder).
  void aDatabaseLeftAsideByAnInterruptedRestoreIsPutBackAndOpens_data() {
    QTest::addColumn<bool>("pickerMadeTheFolder");
    QTest::newRow("no data folder") << false;
    QTest::newRow("an empty data folder") << true;
  }
  void aDatabaseLeftAsideByAnInterruptedRestoreIsPutBackAndOpens() {
    QFETCH(bool, pickerMadeTheFolder);
    makeDatabase();
    const QByteArray before = folderDigest(site_);
    const QString regs = root_->path() + QStringLiteral("/Regs/");
    const QString staging = regs + QStringLiteral(".Site1-restore-a1b2c3");
    QVERIFY(QDir().rename(site_, staging + QStringLiteral(".old")));
    QVERIFY(QDir().mkpath(staging));
    QFile unpacked(staging + QStringLiteral("/POPASSET.DBF"));
    QVERIFY(unpacked.open(QIODevice::WriteOnly));
    unpacked.close();
    if (pickerMadeTheFolder) QVERIFY(QDir().mkpath(site_));

    openTheSite();

    QVERIFY(failures_.empty());
    QVERIFY(shown_.empty());
    QVERIFY(seen_.isEmpty());
    QVERIFY(menuReached_);
    QVERIFY(completeAtMenu_);
    QCOMPARE(folderDigest(site_), before);
    QCOMPARE(QDir(regs).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("Site1")});
  }

  void aTableWithADamagedHeaderIsNamedAndNothingIsWritten() {
    makeDatabase();
    {
      // The header length (bytes 8-9) made longer than the file.
      QFile assets(site_ + QStringLiteral("POPASSET.DBF"));
      QVERIFY(assets.open(QIODevice::ReadWrite));
      QVERIFY(assets.seek(8));
      assets.write(QByteArray("\xff\xff", 2));
    }
    const QByteArray before = folderDigest(site_);

    openTheSite();

    QVERIFY(failures_.empty());
    QCOMPARE(shown_.size(), std::size_t(1));
    const Message& shown = shown_[0];
    QVERIFY2(shown.text.startsWith(QStringLiteral("Unable to Read ") + site_ +
                                   QStringLiteral("POPASSET.DBF\r\n")),
             qPrintable(shown.text));
    QVERIFY(shown.text.contains(QStringLiteral("Restore the database from a backup")));
    QCOMPARE(shown.title, QStringLiteral("Damaged File"));
    QCOMPARE(shown.icon, MessageIcon::Exclamation);
    QVERIFY(endRequested());
    QVERIFY(!menuReached_);
    QVERIFY(seen_.isEmpty());
    QCOMPARE(folderDigest(site_), before);
  }
};

QTEST_MAIN(DatabaseOpeningTest)
#include "database_opening_test.moc"
