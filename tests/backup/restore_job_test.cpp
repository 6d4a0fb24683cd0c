// The restore keeps the data folder as it was until the restored copy is good: a restore
// killed at any step, or whose zip program dies part-way, leaves a folder that opens with all
// its tables, and one refused because the database is in use changes nothing.

#include "backup/restore_job.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "backup/backup_job.h"
#include "backup/backup_test_support.h"
#include "backup/folder_swap.h"
#include "backup/restore_leftovers.h"
#include "engine/table.h"
#include "forms/service_registry.h"
#include "store/data_folder.h"
#include "store/lock_file.h"
#include "store/table_check.h"
#include "store/table_creation.h"

namespace voltrell::backup {
namespace {

using testing::fillDatabase;
using testing::folderBytes;
using testing::foldersBeside;

class QuietRestore final : public RestoreProgress {
 public:
  void status(const QString&) override {}
};

// Ends the process at the step named, as a kill would.
class DyingRestore final : public RestoreProgress {
 public:
  explicit DyingRestore(RestoreStep at) : at_(at) {}
  void status(const QString&) override {}
  void reached(RestoreStep step) override {
    if (step == at_) ::_exit(9);
  }

 private:
  RestoreStep at_;
};

// A file system without the exchange (as some network shares): the swap takes renames, counted
// from 1; the process ends before the one numbered `dieBefore`, and `failing` fails.
class RenamesWithoutExchange final : public FolderRenames {
 public:
  explicit RenamesWithoutExchange(int dieBefore, int failing = 0)
      : dieBefore_(dieBefore), failing_(failing) {}
  bool exchange(const QByteArray&, const QByteArray&) override {
    errno = EINVAL;
    return false;
  }
  bool rename(const QByteArray& from, const QByteArray& to) override {
    ++count_;
    if (count_ == dieBefore_) ::_exit(9);
    if (count_ == failing_) {
      errno = EIO;
      return false;
    }
    return FolderRenames::platform().rename(from, to);
  }

 private:
  int dieBefore_;
  int failing_;
  int count_ = 0;
};

// Writes one file of the unpacking and then dies, as a zip program killed part-way.
class ZipDyingPartWay final : public forms::ProgramRunner {
 public:
  forms::ProgramOutcome run(const forms::ProgramRun& run) override {
    QFile half(QDir(run.arguments.last()).filePath(QStringLiteral("POPASSET.DBF")));
    half.open(QIODevice::WriteOnly);
    half.write("half a table");
    return {true, -1, {}};
  }
};

class RestoreJob : public ::testing::Test {
 protected:
  void SetUp() override {
    fillDatabase(db_);
    // The archive of the filled database; then one appliance more, so that the two differ.
    BackupWork work(work_.path());
    const forms::ScopedService<forms::ProgramRunner> runner(spawning_);
    ASSERT_TRUE(work.makeArchive(db_.folder(), testing::zipProgramFile(),
                                 QStringLiteral("SITE1(Voltrell).ZIP"), [](const QString&) {})
                    .ok());
    ASSERT_TRUE(work.copyTo(work_.path() + QLatin1Char('/')).ok());
    archive_ = work_.path() + QStringLiteral("/SITE1(Voltrell).ZIP");
    db_.open(store::POPASSET)->append({{store::fields::CODE, std::string("        99")}});
  }

  std::uint32_t appliances() const { return db_.open(store::POPASSET)->recordCount(); }

  // The data folder opens with every table and its indexes, as the main loop's check sees it.
  void expectSoundDatabase() const {
    const store::DataFolder folder(db_.folder());
    EXPECT_TRUE(store::databaseComplete(folder));
    const store::TableCheck check = store::checkTables(folder);
    EXPECT_FALSE(check.unreadable.has_value()) << check.unreadable->reason.toStdString();
    EXPECT_TRUE(check.damagedIndexes.empty());
  }

  RestoreResult restore(RestoreProgress& progress) {
    store::DataFolder folder(db_.folder());
    return restoreDatabase(folder, testing::zipProgramFile(), archive_, progress);
  }

  // A restore on a file system without the exchange, in a child process ended before the
  // rename numbered `dieBefore`.
  void killBeforeRename(int dieBefore) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const forms::ScopedService<forms::ProgramRunner> runner(spawning_);
      RenamesWithoutExchange renames(dieBefore);
      const forms::ScopedService<FolderRenames> noExchange(renames);
      QuietRestore quiet;
      restore(quiet);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9) << "the restore did not die there";
  }

  projects::testing::ProjectDatabase db_;
  QTemporaryDir work_;
  testing::SpawningRunner spawning_;
  QString archive_;
};

TEST_F(RestoreJob, ReplacesTheDatabaseAndLeavesNothingBeside) {
  const forms::ScopedService<forms::ProgramRunner> runner(spawning_);
  QuietRestore quiet;
  ASSERT_TRUE(restore(quiet).ok());
  EXPECT_EQ(appliances(), 12u);
  expectSoundDatabase();
  EXPECT_TRUE(foldersBeside(db_.folder()).isEmpty());
  EXPECT_FALSE(QFile::exists(db_.folder() + QString::fromLatin1(store::kLockFileName)));
}

class KilledRestore : public RestoreJob, public ::testing::WithParamInterface<RestoreStep> {};

TEST_P(KilledRestore, LeavesAFolderThatOpensAndTheNextRestoreWorks) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const forms::ScopedService<forms::ProgramRunner> runner(spawning_);
    DyingRestore dying(GetParam());
    restore(dying);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9) << "the restore did not die there";

  expectSoundDatabase();
  EXPECT_EQ(appliances(), GetParam() == RestoreStep::Exchanged ? 12u : 13u);
  const forms::ScopedService<forms::ProgramRunner> runner(spawning_);
  QuietRestore quiet;
  ASSERT_TRUE(restore(quiet).ok());
  EXPECT_EQ(appliances(), 12u);
  EXPECT_TRUE(foldersBeside(db_.folder()).isEmpty()) << "leftovers of the killed restore";
}

INSTANTIATE_TEST_SUITE_P(Steps, KilledRestore,
                         ::testing::Values(RestoreStep::Unpacked, RestoreStep::Checked,
                                           RestoreStep::Exchanged));

TEST_F(RestoreJob, WithoutTheExchangeTheRenamesReplaceTheDatabase) {
  const forms::ScopedService<forms::ProgramRunner> runner(spawning_);
  for (const bool lastRenameFails : {false, true}) {
    SCOPED_TRACE(lastRenameFails ? "the old folder cannot be moved off its aside name" : "");
    {
      RenamesWithoutExchange renames(0, lastRenameFails ? 3 : 0);
      const forms::ScopedService<FolderRenames> noExchange(renames);
      QuietRestore quiet;
      const RestoreResult result = restore(quiet);
      ASSERT_TRUE(result.ok()) << result.detail.toStdString();
    }
    EXPECT_EQ(appliances(), 12u);
    expectSoundDatabase();
    EXPECT_EQ(foldersBeside(db_.folder()).size(), lastRenameFails ? 1 : 0);
    db_.open(store::POPASSET)->append({{store::fields::CODE, std::string("        99")}});
  }
  QuietRestore quiet;
  ASSERT_TRUE(restore(quiet).ok());
  EXPECT_TRUE(foldersBeside(db_.folder()).isEmpty()) << "the old folder left aside";
}

// Killed between the two renames, no data folder is left; the old database is put back by
// the recovery and opens with all its tables. Killed after them, the new one is in place and
// its leftovers wait for the next restore.
TEST_F(RestoreJob, KilledBetweenTheRenamesTheOldDatabaseIsPutBack) {
  const struct {
    int dieBefore;
    std::uint32_t appliancesAfter;
    qsizetype leftAside;
  } cases[] = {{2, 13, 0}, {3, 12, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dieBefore);
    killBeforeRename(c.dieBefore);
    EXPECT_EQ(QFileInfo::exists(db_.folder()), c.dieBefore != 2);

    EXPECT_EQ(recoverInterruptedRestore(db_.folder()), QString());
    expectSoundDatabase();
    EXPECT_EQ(appliances(), c.appliancesAfter);
    EXPECT_EQ(foldersBeside(db_.folder()).size(), c.leftAside);

    const forms::ScopedService<forms::ProgramRunner> runner(spawning_);
    QuietRestore quiet;
    ASSERT_TRUE(restore(quiet).ok());
    EXPECT_EQ(appliances(), 12u);
    EXPECT_TRUE(foldersBeside(db_.folder()).isEmpty());
    db_.open(store::POPASSET)->append({{store::fields::CODE, std::string("        99")}});
  }
}

TEST_F(RestoreJob, RestoreAfterAKillBetweenTheRenamesPutsTheOldDatabaseBackFirst) {
  killBeforeRename(2);
  ASSERT_FALSE(QFileInfo::exists(db_.folder()));
  const forms::ScopedService<forms::ProgramRunner> runner(spawning_);
  QuietRestore quiet;
  const RestoreResult result = restore(quiet);
  ASSERT_TRUE(result.ok()) << result.detail.toStdString();
  EXPECT_EQ(appliances(), 12u);
  expectSoundDatabase();
  EXPECT_TRUE(foldersBeside(db_.folder()).isEmpty());
}

TEST_F(RestoreJob, ZipProgramDyingPartWayChangesNothing) {
  const QMap<QString, QByteArray> before = folderBytes(db_.folder());
  ZipDyingPartWay dying;
  const forms::ScopedService<forms::ProgramRunner> runner(dying);
  QuietRestore quiet;
  EXPECT_EQ(restore(quiet).failure, RestoreFailure::UnpackFailed);
  EXPECT_EQ(folderBytes(db_.folder()), before);
  EXPECT_TRUE(foldersBeside(db_.folder()).isEmpty());
  expectSoundDatabase();
}

TEST_F(RestoreJob, DatabaseInUseElsewhereIsRefusedUnchanged) {
  const forms::ScopedService<forms::ProgramRunner> runner(spawning_);
  const QMap<QString, QByteArray> before = folderBytes(db_.folder());
  QuietRestore quiet;
  {
    auto openElsewhere = db_.open(store::POPEVENT);  // an exclusive opening is refused
    EXPECT_EQ(restore(quiet).failure, RestoreFailure::InUse);
  }
  {
    const auto job = store::DataFolderLock::take(db_.folder());
    ASSERT_TRUE(job);
    EXPECT_EQ(restore(quiet).failure, RestoreFailure::InUse);
  }
  EXPECT_EQ(folderBytes(db_.folder()), before);
  EXPECT_TRUE(foldersBeside(db_.folder()).isEmpty());
}

}  // namespace
}  // namespace voltrell::backup
