/*
 * Checks how checkTables sorts damage into indexes that can be rebuilt and files that cannot be
 * read, and how rebuildIndexes repairs the former. The tests create a sound database in a
 * temporary folder, cut or remove files on disk, and then compare the report. For the rebuild they
 * also look at the lock file, which must be gone afterwards, and run the check again to see
 * whether the damage is still there.
 */
#include "store/table_check.h"

#include <gtest/gtest.h>

#include <QFile>
#include <functional>

#include "engine/table.h"
#include "store/lock_file.h"
#include "store/schema.h"
#include "store/table_creation.h"
#include "store_test_support.h"

namespace voltrell::store {
namespace {

class NoProgress : public CreationProgress {
 public:
  void status(const QString&) override {}
  void box(const QString&, const QString&) override {}
};

// ReadWrite keeps the bytes before the cut, where WriteOnly would empty the file first. A failed
// ASSERT leaves this helper but not the calling test.
void cut(const QString& path, qint64 size) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
  ASSERT_TRUE(file.resize(size));
}

class TableCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NoProgress progress;
    // Nothing here creates the "none/" folder, so there are no defaults to copy and creation seeds
    // the parameters itself.
    ASSERT_EQ(createPackAndReindex(data_.folder(),
                                   DataFolder(data_.path() + QStringLiteral("none/")), progress),
              CreationOutcome::Done);
  }
  testing::TempFolder data_;
};

// One kind of damage and the report expected for it. The damage is applied to a newly created
// database of its own.
struct CheckCase {
  const char* name;
  std::function<void(const testing::TempFolder&)> damage;
  std::vector<std::string> damagedIndexes;
  const char* unreadableFile;  // nullptr: none
};

TEST_F(TableCheckTest, TellsADamagedIndexFromATableThatCannotBeRead) {
  // A file that cannot be read is reported with an empty list of damaged indexes; a damaged index
  // leaves unreadable unset.
  const CheckCase cases[] = {
      {"sound", [](const testing::TempFolder&) {}, {}, nullptr},
      {"index cut short",
       [](const testing::TempFolder& f) { cut(f.file(QStringLiteral("POPPM.CDX")), 600); },
       {POPPM},
       nullptr},
      {"indexes of two tables missing",
       [](const testing::TempFolder& f) {
         // A missing index and an empty one both count as damaged. POPEVENT is harmed first but
         // expected second, so the list does not follow the order of the damage.
         QFile::remove(f.file(QStringLiteral("POPEVENT.CDX")));
         cut(f.file(QStringLiteral("POPPJ.CDX")), 0);
       },
       {POPPJ, POPEVENT},
       nullptr},
      {"header cut short",
       [](const testing::TempFolder& f) { cut(f.file(QStringLiteral("POPATT.DBF")), 20); },
       {},
       "POPATT.DBF"},
      {"container cut short",
       [](const testing::TempFolder& f) { cut(f.file(QStringLiteral("Voltrell.DBC")), 30); },
       {},
       "Voltrell.DBC"},
      {"memo file missing",
       [](const testing::TempFolder& f) { QFile::remove(f.file(QStringLiteral("POPASSET.FPT"))); },
       {},
       "POPASSET.FPT"},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder for each case keeps the damage of one from showing in the next.
    testing::TempFolder data;
    NoProgress progress;
    ASSERT_EQ(createPackAndReindex(data.folder(), DataFolder(data.path() + QStringLiteral("none/")),
                                   progress),
              CreationOutcome::Done);
    c.damage(data);
    const TableCheck check = checkTables(data.folder());
    EXPECT_EQ(check.damagedIndexes, c.damagedIndexes);
    // ASSERT, because the value is dereferenced below when a file is expected.
    ASSERT_EQ(check.unreadable.has_value(), c.unreadableFile != nullptr);
    if (c.unreadableFile) {
      EXPECT_EQ(check.unreadable->file, data.file(QString::fromLatin1(c.unreadableFile)));
    }
  }
}

// The exclusive handle keeps others from opening POPEVENT. That says nothing about the state of
// its files, so the check must report neither kind of damage.
TEST_F(TableCheckTest, ATableInUseElsewhereIsNeitherDamagedNorUnreadable) {
  auto elsewhere = data_.open(QStringLiteral("POPEVENT.DBF"), engine::OpenMode::Exclusive);
  const TableCheck check = checkTables(data_.folder());
  EXPECT_TRUE(check.damagedIndexes.empty());
  EXPECT_FALSE(check.unreadable);
}

TEST_F(TableCheckTest, TheRebuildMakesTheSchemaTagsUnderTheLockFile) {
  cut(data_.file(QStringLiteral("POPASSET.CDX")), 0);
  ASSERT_EQ(rebuildIndexes(data_.folder(), {POPASSET}), IndexRepairOutcome::Done);
  EXPECT_FALSE(data_.exists(QStringLiteral("Locked.DCT")));
  auto assets = data_.open(QStringLiteral("POPASSET.DBF"));
  // Compared with the tags a table has at creation, since this database has not been upgraded.
  for (const engine::TagSpec& tag : popAssetAsCreated().tags) EXPECT_TRUE(hasTag(*assets, tag));
  EXPECT_TRUE(checkTables(data_.folder()).damagedIndexes.empty());
}

// The lock is released at the end of the first block, so the second call gets past it and is
// refused for the open table instead. POPPJ is in use and POPPM is not, yet POPPM must still be
// damaged at the end: one table in use stops the rebuild of all those asked for.
TEST_F(TableCheckTest, TheRebuildRefusesAHeldLockOrATableInUseAndChangesNothing) {
  cut(data_.file(QStringLiteral("POPPM.CDX")), 0);
  {
    const auto job = DataFolderLock::take(data_.path());
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(rebuildIndexes(data_.folder(), {POPPM}), IndexRepairOutcome::CannotLock);
  }
  {
    auto elsewhere = data_.open(QStringLiteral("POPPJ.DBF"));
    EXPECT_EQ(rebuildIndexes(data_.folder(), {POPPJ, POPPM}), IndexRepairOutcome::InUse);
  }
  EXPECT_FALSE(data_.exists(QStringLiteral("Locked.DCT")));
  EXPECT_EQ(checkTables(data_.folder()).damagedIndexes, std::vector<std::string>{POPPM});
}

}  // namespace
}  // namespace voltrell::store
