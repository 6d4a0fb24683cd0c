// What a killed restore left beside the data folder: the old database renamed aside while no
// data folder is in place is put back and its unpacked folder removed; beside a data folder
// with anything in it nothing is touched until the next restore, which never deletes an old
// database that is the only copy.

#include "backup/restore_leftovers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "backup/backup_test_support.h"
#include "store/lock_file.h"

namespace voltrell::backup {
namespace {

using testing::foldersBeside;

enum class Data { Missing, Empty, Held };

class RestoreLeftovers : public ::testing::Test {
 protected:
  QString path(const QString& name) const { return root_.filePath(name); }
  QString data() const { return path(QStringLiteral("Site1")); }

  // A folder holding one table file whose bytes say which database it is.
  void makeDatabase(const QString& name, const QByteArray& which) const {
    ASSERT_TRUE(QDir().mkpath(path(name)));
    QFile table(path(name) + QStringLiteral("/POPASSET.DBF"));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write(which);
  }
  void makeData(Data shape) const {
    if (shape == Data::Empty) {
      ASSERT_TRUE(QDir().mkpath(data()));
    }
    if (shape == Data::Held) makeDatabase(QStringLiteral("Site1"), "current");
  }
  // Which database the data folder holds: "" when none.
  QByteArray dataHolds() const {
    QFile table(data() + QStringLiteral("/POPASSET.DBF"));
    return table.open(QIODevice::ReadOnly) ? table.readAll() : QByteArray();
  }
  QStringList beside() const { return foldersBeside(data()); }

  QTemporaryDir root_;
};

const QString kStaging = QStringLiteral(".Site1-restore-a1b2c3");
const QString kAside = kStaging + QStringLiteral(".old");

TEST_F(RestoreLeftovers, OldDatabaseAsideIsPutBackOnlyWhenNoDataFolderHoldsAnything) {
  struct Case {
    const char* name;
    Data data;
    bool aside;
    QByteArray holdsAfter;
    QStringList besideAfter;
  };
  const Case cases[] = {
      {"no data folder", Data::Missing, true, "old", {}},
      {"an empty one, as the picker makes it", Data::Empty, true, "old", {}},
      {"a data folder with its files", Data::Held, true, "current", {kStaging, kAside}},
      {"no data folder, nothing aside", Data::Missing, false, "", {kStaging}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(data()).removeRecursively();
    makeData(c.data);
    makeDatabase(kStaging, "restored");
    if (c.aside) makeDatabase(kAside, "old");

    EXPECT_EQ(recoverInterruptedRestore(data() + QLatin1Char('/')), QString());
    EXPECT_EQ(dataHolds(), c.holdsAfter);
    EXPECT_EQ(beside(), c.besideAfter);
    for (const QString& left : beside()) QDir(path(left)).removeRecursively();
  }
}

TEST_F(RestoreLeftovers, LatestOfSeveralAsideFoldersIsPutBack) {
  makeDatabase(QStringLiteral(".Site1-restore-older1.old"), "older");
  QThread::msleep(50);  // file times may be as coarse as the kernel's tick
  makeDatabase(QStringLiteral(".Site1-restore-newer2.tmp"), "newer");
  ASSERT_TRUE(QDir().rename(path(QStringLiteral(".Site1-restore-newer2.tmp")),
                            path(QStringLiteral(".Site1-restore-newer2.old"))));
  EXPECT_EQ(recoverInterruptedRestore(data()), QString());
  EXPECT_EQ(dataHolds(), "newer");
  EXPECT_EQ(beside(), QStringList{QStringLiteral(".Site1-restore-older1.old")});
}

TEST_F(RestoreLeftovers, AsideFolderWhoseLockIsHeldIsLeftToTheRunningRestore) {
  makeDatabase(kAside, "old");
  const auto running = store::DataFolderLock::take(path(kAside) + QLatin1Char('/'));
  ASSERT_TRUE(running);
  const QString why = recoverInterruptedRestore(data());
  EXPECT_TRUE(why.contains(path(kAside))) << why.toStdString();
  EXPECT_FALSE(QFileInfo::exists(data()));
  EXPECT_EQ(beside(), QStringList{kAside});
}

TEST_F(RestoreLeftovers, RemovalKeepsTheOldDatabaseAsideWhileNoDataFolderHoldsAnything) {
  const struct {
    Data data;
    QStringList besideAfter;
  } cases[] = {{Data::Missing, {kAside}}, {Data::Empty, {kAside}}, {Data::Held, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.data));
    QDir(data()).removeRecursively();
    makeData(c.data);
    makeDatabase(kStaging, "restored");
    makeDatabase(kAside, "old");
    removeRestoreLeftovers(data());
    EXPECT_EQ(beside(), c.besideAfter);
    QDir(path(kAside)).removeRecursively();
  }
}

}  // namespace
}  // namespace voltrell::backup
