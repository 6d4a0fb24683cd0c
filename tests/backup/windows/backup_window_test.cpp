// BACKUP and RESTORE on the offscreen platform with the real zip program: a database backed
// up and restored byte for byte through the windows, a second backup replacing the archive,
// the export folder checks, the messages of a restore without archive, in use or refused,
// and the hostile archives, each refused with the data folder as it was.
// Today is 13 March 2024 (VOLTRELL_TODAY, set by the test's environment).
#include "backup/windows/backup_window.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "backup/backup_test_support.h"
#include "common/date_text.h"
#include "common/run_state.h"
#include "engine/index_check.h"
#include "forms/end_of_program.h"
#include "forms/service_registry.h"
#include "forms/testing/scripted_services.h"
#include "forms/testing/widget_lookup.h"
#include "store/data_folder.h"
#include "store/parameter_keys.h"
#include "tools/hostile_archives.h"

using namespace voltrell;
using backup::testing::fillDatabase;
using backup::testing::folderBytes;
using backup::testing::foldersBeside;
using backup::testing::withoutUndoFiles;
using forms::child;
using forms::Message;
using forms::MessageAnswer;

namespace {

// The archive name expected for project SITE1. The run state holds the code padded with blanks,
// which must not appear in the name.
const QString kArchive = QStringLiteral("SITE1(Voltrell).ZIP");

}  // namespace

// Drives BackupWindow by its buttons and then looks at the messages, the archive and the data
// folder. init builds a filled database, an empty export folder and a run state for each test, and
// puts scripted messages in place of real message boxes. runWindow opens the data folder and the
// window, lets the test click, and closes both again, so that the test can read the files
// afterwards. Restore tests must queue their Yes before runWindow, since the question comes up
// during the click.
class BackupWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    forms::clearEndRequest();
    common::setDateOrderInForce(common::DateOrder::British);
    db_ = std::make_unique<projects::testing::ProjectDatabase>();
    fillDatabase(*db_);
    db_->setFlag(store::kBackup, true);
    exportFolder_ = std::make_unique<QTemporaryDir>();
    state_ = common::RunState();
    state_.datalocation = db_->folder();
    state_.whereami = db_->program();
    state_.tempdir = db_->program() + QStringLiteral("temp/");
    QDir().mkpath(state_.tempdir);
    state_.project = QStringLiteral("SITE1     ");
    state_.export_path = exportPath();
    // Differs on purpose from today's 13 March: the tests expect 05/03/2024 as the last backup,
    // which shows that the date recorded is the one in the run state.
    state_.date = *engine::Date::fromYmd(2024, 3, 5);
    // The run state keeps the zip program as a folder ending in a slash and a file name, so the
    // full path is split in two.
    state_.zippath = QFileInfo(backup::testing::zipProgramFile()).path() + QLatin1Char('/');
    state_.zipexe = QFileInfo(backup::testing::zipProgramFile()).fileName();
    messages_ = std::make_unique<forms::ScriptedMessages>();
    messageScope_ = std::make_unique<forms::ScopedService<forms::MessageService>>(*messages_);
    saved_ = 0;
  }
  // The order matters: the message scope goes before the messages it refers to, and the open data
  // folder before the database whose files it uses. The end request is cleared as well, because it
  // is shared by the program and a restore sets it.
  void cleanup() {
    messageScope_.reset();
    folder_.reset();
    db_.reset();
    forms::clearEndRequest();
  }

  void backupThenRestoreGivesTheDatabaseBackByteForByte() {
    // Read ahead of the backup, when no last backup date is stored yet. The restored files must
    // equal these bytes, so the date written by the backup must not be in the archive.
    const QMap<QString, QByteArray> before = folderBytes(db_->folder());
    runWindow(backup::BackupUse::Backup, [](backup::BackupWindow& window) {
      QTest::mouseClick(child<QPushButton>(window, "BackUpData"), Qt::LeftButton);
      QCOMPARE(window.statusLine()->text(), QStringLiteral("Back-Up Completed"));
    });
    // The prompt for the disc is the only message; a failure would have added another.
    QCOMPARE(messages_->shown().size(), size_t{1});
    QCOMPARE(messages_->shown()[0].text,
             QStringLiteral("*** Insert Removable Disc In Selected Drive ***"));
    QVERIFY(QFile::exists(exportPath() + kArchive));
    // A second, independent program tests the archive, so an error shared by the project's own
    // packing and unpacking would not go unseen.
    QCOMPARE(QProcess::execute(QStringLiteral("unzip"),
                               {QStringLiteral("-tq"), exportPath() + kArchive}),
             0);
    QCOMPARE(lastBackup(), QStringLiteral("05/03/2024"));
    QCOMPARE(state_.export_path, exportPath());
    // The settings writer passed by runWindow has been called exactly once.
    QCOMPARE(saved_, 1);

    // The database changes after the backup: an appliance more.
    db_->open(store::POPASSET)->append({{store::fields::CODE, std::string("        99")}});
    messages_->answer(MessageAnswer::Yes);
    runWindow(backup::BackupUse::Restore, [](backup::BackupWindow& window) {
      QTest::mouseClick(child<QPushButton>(window, "RestoreData"), Qt::LeftButton);
    });
    QCOMPARE(messages_->shown().back().text,
             QStringLiteral("Sorry - You Now Have To Exit and ReLoad Voltrell System"));
    QCOMPARE(messages_->shown().back().title, QStringLiteral("Quit"));
    QVERIFY(forms::endRequested());

    // Every file comes back byte for byte but the engine's empty before-image files, which
    // the backup leaves out.
    const QMap<QString, QByteArray> archived = withoutUndoFiles(before);
    // Makes sure the database did hold before-image files; without them the comparison below would
    // not show that they are left out.
    QVERIFY(archived.size() < before.size());
    QMap<QString, QByteArray> after = folderBytes(db_->folder());
    // Comparing the names first also catches files too many. The loop below looks only at the
    // names that were archived.
    QCOMPARE(after.keys(), archived.keys());
    for (const QString& name : archived.keys())
      QVERIFY2(after[name] == archived[name], qPrintable(name));
    // Equal bytes alone would not show that the tables are usable, so the index of each restored
    // table is checked too.
    for (const QString& name : after.keys()) {
      if (!name.endsWith(QStringLiteral(".DBF"), Qt::CaseInsensitive)) continue;
      const engine::IndexCheck check =
          engine::checkTableIndex((db_->folder() + name).toStdString());
      QVERIFY2(check.problems.empty(), qPrintable(name));
    }
    // Neither the unpacked folder nor the old database set aside may remain beside the data
    // folder.
    QVERIFY(foldersBeside(db_->folder()).isEmpty());
  }

  void secondBackupReplacesTheArchive() {
    for (int round = 0; round < 2; ++round) {
      // The second round adds a record first, so the two archives differ and the comparison at the
      // end can tell which one was kept.
      if (round == 1)
        db_->open(store::POPASSET)->append({{store::fields::CODE, std::string("        99")}});
      runWindow(backup::BackupUse::Backup, [](backup::BackupWindow& window) {
        QTest::mouseClick(child<QPushButton>(window, "BackUpData"), Qt::LeftButton);
      });
    }
    // Hidden files are listed too, so a temporary file left beside the archive would fail the
    // test.
    QCOMPARE(QDir(exportPath()).entryList(QDir::Files | QDir::Hidden), QStringList{kArchive});
    QTemporaryDir unpacked;
    QCOMPARE(QProcess::execute(backup::testing::zipProgramFile(),
                               {QStringLiteral("-e"), QStringLiteral("-p"), exportPath() + kArchive,
                                unpacked.path()}),
             0);
    // The live table has the record added in the second round. An archive left from the first
    // round would lack it.
    QCOMPARE(folderBytes(unpacked.path()).value(QStringLiteral("POPASSET.DBF")),
             folderBytes(db_->folder()).value(QStringLiteral("POPASSET.DBF")));
  }

  void failedBackupLeavesTheLastBackupDate() {
    forms::ScriptedPrograms programs;
    // The scripted answer takes the place of the zip program, so nothing is packed. The window is
    // expected to show this output without its line break.
    programs.answer({true, 1, QStringLiteral("zapzip: /tmp/x: cannot be written: disk full\n")});
    const forms::ScopedService<forms::ProgramRunner> scope(programs);
    runWindow(backup::BackupUse::Backup, [](backup::BackupWindow& window) {
      QTest::mouseClick(child<QPushButton>(window, "BackUpData"), Qt::LeftButton);
      QCOMPARE(window.statusLine()->text(), QStringLiteral("Back-Up Unsuccessful"));
    });
    QCOMPARE(programs.runs().size(), size_t{1});
    QCOMPARE(programs.runs()[0].arguments.first(), QStringLiteral("-a"));
    QCOMPARE(messages_->shown().back().text,
             QStringLiteral("zapzip: /tmp/x: cannot be written: disk full"));
    // A failed backup leaves no partial archive, no date and no working files: the export folder
    // and the temporary folder are both empty again.
    QVERIFY(QDir(exportPath()).isEmpty());
    QCOMPARE(lastBackup(), QString());
    QVERIFY(QDir(state_.tempdir).isEmpty());
  }

  void backupToAFolderThatIsGoneSaysSo() {
    // The folder is never created. The message must begin with the full path of the archive, so
    // the user sees which place could not be written.
    state_.export_path = exportPath() + QStringLiteral("gone/");
    runWindow(backup::BackupUse::Backup, [](backup::BackupWindow& window) {
      QTest::mouseClick(child<QPushButton>(window, "BackUpData"), Qt::LeftButton);
      QCOMPARE(window.statusLine()->text(), QStringLiteral("Back-Up Unsuccessful"));
    });
    const Message& failure = messages_->shown().back();
    QCOMPARE(failure.title, QStringLiteral("Back-Up Unsuccessful"));
    QVERIFY2(failure.text.startsWith(exportPath() + QStringLiteral("gone/") + kArchive),
             qPrintable(failure.text));
    QCOMPARE(lastBackup(), QString());
  }

  void backupOfATableHeldExclusivelyElsewhereIsRefused() {
    engine::OpenOptions exclusive;
    exclusive.mode = engine::OpenMode::Exclusive;
    // The table stays open exclusively until the test ends, so the backup meets a lock that does
    // not go away.
    auto held = engine::Table::open((db_->folder() + QStringLiteral("POPEVENT.DBF")).toStdString(),
                                    exclusive);
    runWindow(backup::BackupUse::Backup, [](backup::BackupWindow& window) {
      QTest::mouseClick(child<QPushButton>(window, "BackUpData"), Qt::LeftButton);
      QCOMPARE(window.statusLine()->text(), QStringLiteral("Back-Up Unsuccessful"));
    });
    QCOMPARE(messages_->shown().back().text,
             QStringLiteral("Cannot Back-Up - the Project is in use by another User"));
    QVERIFY(QDir(exportPath()).isEmpty());
  }

  // The folders are given relative to the parent of the data folder, which is known only when the
  // test runs. An empty name stands for a chooser that returns no folder.
  void exportFolderIsChecked_data() {
    QTest::addColumn<QString>("exportFolder");
    QTest::addColumn<QString>("message");
    QTest::newRow("the data folder") << "SITE1/"
                                     << "Current and Back-Up Paths are the same!";
    QTest::newRow("inside the data folder") << "SITE1/COPY/"
                                            << "Current and Back-Up Paths are the same!";
    QTest::newRow("empty") << ""
                           << "Voltrell Database Exists in Back-Up Path";
    QTest::newRow("holding a database") << "OTHERDB/"
                                        << "Voltrell Database Exists in Back-Up Path";
  }
  void exportFolderIsChecked() {
    QFETCH(QString, exportFolder);
    QFETCH(QString, message);
    // The canonical path has ".." and links resolved, so the paths built from it are plain ones.
    // SITE1 below it is the data folder itself, which is why COPY lies inside the database.
    const QString root =
        QFileInfo(db_->folder() + QStringLiteral("..")).canonicalFilePath() + QLatin1Char('/');
    QDir(root).mkpath(QStringLiteral("SITE1/COPY"));
    QDir(root).mkpath(QStringLiteral("OTHERDB"));
    // An empty Voltrell.DBC is enough: the folder counts as holding a database by the file's name,
    // not by its content.
    QFile(root + QStringLiteral("OTHERDB/Voltrell.DBC")).open(QIODevice::WriteOnly);
    const QString chosen = exportFolder.isEmpty() ? QString() : root + exportFolder;
    // Both windows must refuse the same folders with the same message, so each row runs twice,
    // with a chooser of its own each time.
    for (const backup::BackupUse use : {backup::BackupUse::Backup, backup::BackupUse::Restore}) {
      forms::ScriptedChoosers choosers;
      choosers.answer(exportFolder.isEmpty() ? std::nullopt : std::optional<QString>(chosen));
      const forms::ScopedService<forms::ChooserService> scope(choosers);
      runWindow(use, [use](backup::BackupWindow& window) {
        QTest::mouseClick(child<QPushButton>(window, "GetPathToExpt"), Qt::LeftButton);
        QTest::mouseClick(
            child<QPushButton>(window,
                               use == backup::BackupUse::Backup ? "BackUpData" : "RestoreData"),
            Qt::LeftButton);
      });
      QCOMPARE(choosers.folderRequests().back().title, QStringLiteral("Path To Export"));
      // The whole message is compared, so the title, icon and buttons count as well as the text.
      QCOMPARE(messages_->shown().back(),
               (Message{message, QStringLiteral("Error"), forms::MessageIcon::Exclamation,
                        forms::MessageButtons::Ok}));
    }
    QVERIFY(!QFile::exists(chosen + kArchive));
    // A refused folder is not saved: the settings writer was called in neither of the two runs.
    QCOMPARE(saved_, 0);
  }

  void restoreWithoutArchiveSaysWhereItLooked() {
    // init made the export folder empty and no backup has run, so there is no archive to find.
    runWindow(backup::BackupUse::Restore, [](backup::BackupWindow& window) {
      QTest::mouseClick(child<QPushButton>(window, "RestoreData"), Qt::LeftButton);
    });
    QCOMPARE(messages_->shown().back().text,
             QStringLiteral("Voltrell Can't find the Back-Up File \r\n[") + exportPath() +
                 kArchive + QLatin1Char(']'));
  }

  void restoreRefusedWhileTheDatabaseIsOpenElsewhere() {
    // The backup comes first so that there is an archive to restore. The bytes are read after it,
    // because a backup writes its date into the parameter table.
    backUp();
    const QMap<QString, QByteArray> before = folderBytes(db_->folder());
    // Stays open until the test ends, like a table in use on another workstation. The user says
    // Yes, so it is this open table that stops the restore.
    auto openElsewhere = db_->open(store::POPASSET);
    messages_->answer(MessageAnswer::Yes);
    runWindow(backup::BackupUse::Restore, [](backup::BackupWindow& window) {
      QTest::mouseClick(child<QPushButton>(window, "RestoreData"), Qt::LeftButton);
      QCOMPARE(window.statusLine()->text(), QStringLiteral("Restore Unsuccessful"));
    });
    QCOMPARE(messages_->shown().back().text,
             QStringLiteral("Cannot Restore - the Project is in use by another User"));
    QVERIFY(!forms::endRequested());
    QCOMPARE(folderBytes(db_->folder()), before);
  }

  void hostileArchivesAreRefused_data() {
    QTest::addColumn<int>("which");
    // The rows carry an index, from 0 up, into the list of hostile archives. The two negative
    // numbers mark archives that the test builds itself.
    const auto archives = zapzip_test::hostileArchives();
    for (int i = 0; i < static_cast<int>(archives.size()); ++i) {
      QTest::newRow(archives[i].defect.c_str()) << i;
    }
    QTest::newRow("NoDatabase") << -1;
    QTest::newRow("DamagedIndex") << -2;
  }
  void hostileArchivesAreRefused() {
    QFETCH(int, which);
    const QString root =
        QFileInfo(db_->folder() + QStringLiteral("..")).canonicalFilePath() + QLatin1Char('/');
    // Handed to the archive makers as a place outside the data folder. It must still be empty at
    // the end, or unpacking has written where it should not.
    const QString outside = root + QStringLiteral("outside");
    QDir().mkpath(outside);
    const std::filesystem::path archive = (exportPath() + kArchive).toStdString();
    if (which >= 0) {
      zapzip_test::hostileArchives()[which].make(archive, outside.toStdString());
    } else if (which == -1) {
      // A sound archive with a single text file: it unpacks without error and must be refused for
      // what it lacks.
      zapzip_test::writeArchive(archive, {{"README.TXT", "no tables here"}});
    } else {
      // A copy of the database whose appliance index is cut short.
      QTemporaryDir damaged;
      for (const QString& name : QDir(db_->folder()).entryList(QDir::Files)) {
        QFile::copy(db_->folder() + name, damaged.filePath(name));
      }
      // Only the index is cut, to 1024 bytes; the table beside it stays whole. The folder is then
      // packed by the real zip program, so the archive unpacks well and the damage shows only when
      // the database is checked.
      QFile::resize(damaged.filePath(QStringLiteral("POPASSET.CDX")), 1024);
      QCOMPARE(QProcess::execute(backup::testing::zipProgramFile(),
                                 {QStringLiteral("-a"), QString::fromStdString(archive.string()),
                                  damaged.path()}),
               0);
    }
    const QMap<QString, QByteArray> before = folderBytes(db_->folder());
    // The user agrees to the restore, so the refusal has to come from the checks on the archive.
    messages_->answer(MessageAnswer::Yes);
    runWindow(backup::BackupUse::Restore, [](backup::BackupWindow& window) {
      QTest::mouseClick(child<QPushButton>(window, "RestoreData"), Qt::LeftButton);
      QCOMPARE(window.statusLine()->text(), QStringLiteral("Restore Unsuccessful"));
    });
    const Message& refusal = messages_->shown().back();
    QCOMPARE(refusal.title, QStringLiteral("Restore Unsuccessful"));
    QVERIFY(refusal.text.endsWith(QStringLiteral("Your Data is as it was.")));
    // The start of the message tells the three stages apart: no database found (-1), a damaged
    // database (-2), or an archive that cannot be unpacked (0 and up).
    const QString why = which == -1 ? QStringLiteral("The Back-Up File holds no Voltrell Database")
                        : which == -2 ? QStringLiteral("The Back-Up File holds a damaged Database:")
                                      : QStringLiteral("The Back-Up File cannot be unpacked:");
    QVERIFY2(refusal.text.startsWith(why), qPrintable(refusal.text));
    QVERIFY(!forms::endRequested());
    // The message says that the data is as it was; the bytes of the whole folder are compared to
    // prove it.
    QCOMPARE(folderBytes(db_->folder()), before);
    QVERIFY(QDir(outside).isEmpty());
    QVERIFY(foldersBeside(db_->folder()).isEmpty());
  }

 private:
  // Ends in a slash because the tests add file names to it directly.
  QString exportPath() const { return exportFolder_->path() + QLatin1Char('/'); }

  // Opens the parameter table afresh, so it reads what is stored and not what a window holds. The
  // text is trimmed, and with no date stored the result is empty.
  QString lastBackup() const {
    return QString::fromStdString(store::GETDESCBYREF(*db_->open(store::POPPM), store::kBackup))
        .trimmed();
  }

  // Makes the archive that a restore test needs. It checks nothing itself; the restore that
  // follows would fail without the file.
  void backUp() {
    runWindow(backup::BackupUse::Backup, [](backup::BackupWindow& window) {
      QTest::mouseClick(child<QPushButton>(window, "BackUpData"), Qt::LeftButton);
    });
  }

  // Opens the window, runs `drive` on it and closes it.
  void runWindow(backup::BackupUse use, const std::function<void(backup::BackupWindow&)>& drive) {
    folder_ = std::make_unique<store::DataFolder>(db_->folder());
    backup::BackupWindow window(
        use, state_, *folder_, [this](const common::RunState&) { ++saved_; }, nullptr);
    window.show();
    drive(window);
    window.close();
    folder_.reset();
  }

  std::unique_ptr<projects::testing::ProjectDatabase> db_;
  std::unique_ptr<QTemporaryDir> exportFolder_;
  std::unique_ptr<store::DataFolder> folder_;
  common::RunState state_;
  // Declared before the scope that refers to it: members are destroyed in reverse order, so the
  // scope is gone before the messages are.
  std::unique_ptr<forms::ScriptedMessages> messages_;
  std::unique_ptr<forms::ScopedService<forms::MessageService>> messageScope_;
  int saved_ = 0;
};

QTEST_MAIN(BackupWindowTest)
#include "backup_window_test.moc"
