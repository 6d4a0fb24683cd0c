// The restore keeps the data folder as it was until the restored copy is good: a restore
// killed at any step, or whose zip program dies part-way, leaves a folder that opens with all
// its tables, and one refused because the database is in use changes nothing.

#include "backup/restore_job.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "backup/backup_job.h"
#include "backup/backup_test_support.h"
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
