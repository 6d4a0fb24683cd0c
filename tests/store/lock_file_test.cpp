#include "store/lock_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>

#include "store_test_support.h"

namespace voltrell::store {
namespace {

// A child process that takes the lock of `folder`, says so through a pipe and waits to be
// killed, as a running maintenance job does.
class LockingJob {
 public:
  explicit LockingJob(const QString& folder) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      auto lock = DataFolderLock::take(folder);
      const char ok = lock ? 'y' : 'n';
      (void)!::write(fds[1], &ok, 1);
      for (;;) ::pause();
    }
    ::close(fds[1]);
    char answer = 0;
    EXPECT_EQ(::read(fds[0], &answer, 1), 1);
    ::close(fds[0]);
    locked_ = answer == 'y';
  }
  ~LockingJob() { kill(); }
  bool locked() const { return locked_; }
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool locked_ = false;
};

TEST(LockFile, AJobHoldsTheFileAndReleasingDeletesIt) {
  testing::TempFolder folder;
  {
    auto lock = DataFolderLock::take(folder.path());
    ASSERT_TRUE(lock);
    EXPECT_TRUE(folder.exists(QStringLiteral("Locked.DCT")));
    DataFolderLock::Refusal why{};
    EXPECT_FALSE(DataFolderLock::take(folder.path(), &why));
    EXPECT_EQ(why, DataFolderLock::Refusal::AlreadyLocked);
    EXPECT_TRUE(lockFilePresent(folder.path()));
  }
  EXPECT_FALSE(folder.exists(QStringLiteral("Locked.DCT")));
  EXPECT_FALSE(lockFilePresent(folder.path()));
}

TEST(LockFile, AnyExistingLockFileRefusesANewJobWhateverItsCase) {
  testing::TempFolder folder;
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
  LockingJob job(folder.path());
  ASSERT_TRUE(job.locked());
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

}  // namespace
}  // namespace voltrell::store
