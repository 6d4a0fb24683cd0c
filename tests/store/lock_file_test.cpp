/*
 * Exercises the lock file Locked.DCT inside one process and against a forked child that holds it
 * in the middle of a job. Taking the lock creates the file and is refused while one exists;
 * lockFilePresent() answers true while somebody holds the file and deletes one that nobody holds.
 * The child runs real work until a progress object or the test itself calls pauseHere. The parent
 * then examines the folder, kills the child and examines it again. Folders are declared before the
 * job, so the child is dead before they are removed.
 */
#include "store/lock_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <functional>
#include <utility>

#include "store/structure_upgrade.h"
#include "store/table_creation.h"
#include "store_test_support.h"

namespace voltrell::store {
namespace {

// A child process that runs a maintenance job and stops in the middle of it, at the point
// where the job calls pauseHere(), as a job that is still running. Says whether it got there.
class PausedJob {
 public:
  using Work = std::function<void(const std::function<void()>& pauseHere)>;
  // The pipe is made before the fork so that both processes share it. The parent then blocks until
  // the child sends one byte: y when it has paused, n when the work ended without pausing.
  explicit PausedJob(const Work& work) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      // The descriptor is copied into the lambda. pause() returns after a handled signal, hence
      // the endless loop: the child must stay here, with its locks held, until it is killed.
      const auto pauseHere = [fd = fds[1]] {
        const char ok = 'y';
        (void)!::write(fd, &ok, 1);
        for (;;) ::pause();
      };
      work(pauseHere);
      // Reached only when the work never paused, for instance because the lock was refused. The
      // child then leaves by _exit, which runs no destructors, so it cannot delete the temporary
      // folders the parent still uses.
      const char ended = 'n';
      (void)!::write(fds[1], &ended, 1);
      ::_exit(0);
    }
    ::close(fds[1]);
    // The parent has closed its own writing end first. If the child dies without answering, the
    // read therefore returns 0 instead of blocking, and running() stays false.
    char answer = 0;
    EXPECT_EQ(::read(fds[0], &answer, 1), 1);
    ::close(fds[0]);
    running_ = answer == 'y';
  }
  ~PausedJob() { kill(); }
  bool running() const { return running_; }
  // SIGKILL gives the child no chance to clean up, so its lock file stays behind. Waiting for its
  // end makes sure its hold is gone before the caller looks. Setting pid_ to -1 makes a second
  // call, such as the destructor's, do nothing.
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool running_ = false;
};

// Creation progress that calls `at` when a box first shows `text`.
class CreationStop : public CreationProgress {
 public:
  CreationStop(QString text, std::function<void()> at)
      : text_(std::move(text)), at_(std::move(at)) {}
  void status(const QString&) override {}
  void box(const QString&, const QString& text) override {
    // The function is moved out before it is called, so it runs once even if the same text is
    // shown again. An empty function never stops the job.
    if (text == text_ && at_) std::exchange(at_, {})();
  }

 private:
  QString text_;
  std::function<void()> at_;
};

// Stops at the first appended message, whatever its text.
class UpgradeStop : public UpgradeProgress {
 public:
  explicit UpgradeStop(std::function<void()> at) : at_(std::move(at)) {}
  void status(const QString&) override {}
  void append(const QString&) override {
    if (at_) std::exchange(at_, {})();
  }

 private:
  std::function<void()> at_;
};

TEST(LockFile, AJobHoldsTheFileAndReleasingDeletesIt) {
  testing::TempFolder folder;
  {
    auto lock = DataFolderLock::take(folder.path());
    ASSERT_TRUE(lock);
    EXPECT_TRUE(folder.exists(QStringLiteral("Locked.DCT")));
    DataFolderLock::Refusal why{};
    // The refusal applies within the same process too, not only between processes.
    EXPECT_FALSE(DataFolderLock::take(folder.path(), &why));
    EXPECT_EQ(why, DataFolderLock::Refusal::AlreadyLocked);
    EXPECT_TRUE(lockFilePresent(folder.path()));
  }
  EXPECT_FALSE(folder.exists(QStringLiteral("Locked.DCT")));
  EXPECT_FALSE(lockFilePresent(folder.path()));
}

TEST(LockFile, AnyExistingLockFileRefusesANewJobWhateverItsCase) {
  testing::TempFolder folder;
  // Spelt in lower case and closed at once: the file exists but nobody holds it. take() still
  // refuses it, and it takes lockFilePresent() to clear it away.
  QFile stale(folder.file(QStringLiteral("locked.dct")));
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.close();
  DataFolderLock::Refusal why{};
  EXPECT_FALSE(DataFolderLock::take(folder.path(), &why));
  EXPECT_EQ(why, DataFolderLock::Refusal::AlreadyLocked);
  // The main loop's test removes it silently: nobody holds it.
  EXPECT_FALSE(lockFilePresent(folder.path()));
  EXPECT_FALSE(folder.exists(QStringLiteral("locked.dct")));
}

TEST(LockFile, AnotherProcessesLockTurnsTheTestAwayUntilItDies) {
  testing::TempFolder folder;
  PausedJob job([&](const std::function<void()>& pauseHere) {
    // The lock is a local of the child's work, so it stays held for as long as the child is
    // paused.
    const auto lock = DataFolderLock::take(folder.path());
    if (lock) pauseHere();
  });
  ASSERT_TRUE(job.running());
  EXPECT_TRUE(lockFilePresent(folder.path()));
  EXPECT_TRUE(folder.exists(QStringLiteral("Locked.DCT")));
  EXPECT_FALSE(DataFolderLock::take(folder.path()));

  job.kill();  // a killed job leaves its file behind, unheld
  EXPECT_TRUE(folder.exists(QStringLiteral("Locked.DCT")));
  EXPECT_FALSE(lockFilePresent(folder.path()));
  EXPECT_FALSE(folder.exists(QStringLiteral("Locked.DCT")));
  EXPECT_TRUE(DataFolderLock::take(folder.path()));
}

TEST(LockFile, AFolderThatCannotHoldTheFileIsReported) {
  testing::TempFolder folder;
  DataFolderLock::Refusal why{};
  EXPECT_FALSE(DataFolderLock::take(folder.path() + QStringLiteral("missing/"), &why));
  EXPECT_EQ(why, DataFolderLock::Refusal::CannotCreate);
}

// A second process that opens the database while table creation or the upgrade runs in
// another is turned away; once the job is killed its lock file is removed silently and the
// job runs again to its end.
TEST(LockFile, ARunningCreationOrUpgradeTurnsASecondProcessAway) {
  for (const bool upgrade : {false, true}) {
    SCOPED_TRACE(upgrade ? "upgrade" : "creation");
    testing::TempFolder data;
    testing::TempFolder defaults;
    // Built without a function, so the creation that the upgrade needs beforehand runs to its end.
    CreationStop noStop(QString(), {});
    if (upgrade) {
      ASSERT_EQ(createPackAndReindex(data.folder(), defaults.folder(), noStop),
                CreationOutcome::Done);
    }
    // The child runs this with pauseHere and stops midway; the parent later runs it with an empty
    // function, over what the killed job left, and it must finish.
    const auto runJob = [&](const std::function<void()>& pauseHere) {
      if (upgrade) {
        UpgradeStop progress(pauseHere);
        return upgradeStructure(data.folder(), "1.01", progress) == UpgradeOutcome::Done;
      }
      CreationStop progress(QStringLiteral("POPASSET..."), pauseHere);
      return createPackAndReindex(data.folder(), defaults.folder(), progress) ==
             CreationOutcome::Done;
    };
    PausedJob job([&](const std::function<void()>& pauseHere) { runJob(pauseHere); });
    ASSERT_TRUE(job.running());
    EXPECT_TRUE(lockFilePresent(data.path()));
    EXPECT_TRUE(data.exists(QStringLiteral("Locked.DCT")));

    job.kill();
    EXPECT_FALSE(lockFilePresent(data.path()));
    EXPECT_FALSE(data.exists(QStringLiteral("Locked.DCT")));
    ASSERT_TRUE(runJob({}));
    if (upgrade) {
      EXPECT_EQ(readStoredVersion(data.folder()), "1.01");
    } else {
      // Exactly one record: the interrupted first attempt must not leave a second.
      EXPECT_EQ(data.open(QStringLiteral("POPPM.DBF"))->recordCount(), 1u);
      EXPECT_TRUE(data.exists(QStringLiteral("POPHOL.DBF")));
    }
  }
}

}  // namespace
}  // namespace voltrell::store
