// The database held alone: lock file, container and every registered table exclusive while
// held, everything released afterwards; refused, with nothing held, while another job holds
// the lock or another user has a table or the container open.
#include "store/exclusive_database.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include "engine/error.h"
#include "store/table_creation.h"
#include "store_test_support.h"

namespace voltrell::store {
namespace {

using engine::OpenMode;

struct Quiet : CreationProgress {
  void status(const QString&) override {}
  void box(const QString&, const QString&) override {}
};

// Every test starts from a freshly created database with one more table, EXTRA, registered in its
// container, and with nothing left open.
class ExclusiveUse : public ::testing::Test {
 protected:
  void SetUp() override {
    Quiet quiet;
    ASSERT_EQ(createPackAndReindex(data_.folder(), defaults_.folder(), quiet),
              CreationOutcome::Done);
    // The folder may keep tables open between calls, and such an opening would make a later take()
    // fail as in use.
    data_.folder().closeTables();
    // The container and EXTRA are held by locals, so both are closed when SetUp returns and the
    // tests can take them exclusively.
    auto container = data_.folder().openContainer(OpenMode::Exclusive);
    // EXTRA is not a table of the schema. It shows that take() follows the container's
    // registrations and not a fixed list of names.
    auto extra = engine::Table::create(nativePath(data_.file(QStringLiteral("EXTRA.DBF"))),
                                       {{"PROJECTNO", engine::FieldType::Character, 10}});
    container->registerTable(*extra);
  }
  // Returns the names in the order they are held, upper-cased so that the comparison ignores their
  // spelling, and checks on the way that each table is open exclusively.
  std::vector<std::string> heldNames(ExclusiveDatabase& held) {
    std::vector<std::string> names;
    for (const ExclusiveDatabase::HeldTable& each : held.tables()) {
      EXPECT_EQ(each.table->mode(), OpenMode::Exclusive) << each.name.toStdString();
      names.push_back(each.name.toUpper().toStdString());
    }
    return names;
  }
  testing::TempFolder data_;
  testing::TempFolder defaults_;
};

TEST_F(ExclusiveUse, HoldsEveryRegisteredTableUnderTheLockUntilReleased) {
  {
    auto held = ExclusiveDatabase::take(data_.folder(), nullptr);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->container().mode(), OpenMode::Exclusive);
    // The five tables of creation come first, then POPHOL, then EXTRA, which SetUp registered
    // last.
    EXPECT_EQ(heldNames(*held), (std::vector<std::string>{"POPPJ", "POPPM", "POPASSET", "POPEVENT",
                                                          "POPATT", "POPHOL", "EXTRA"}));
    EXPECT_TRUE(data_.folder().hasLockFile());
    // Even a shared opening is refused, as shared is the default mode of open().
    EXPECT_THROW(data_.open(QStringLiteral("EXTRA.DBF")), engine::EngineError);
  }
  // Leaving the block destroyed held, and that alone releases everything. The exclusive opening
  // below would fail if a handle on POPASSET were left.
  EXPECT_FALSE(data_.folder().hasLockFile());
  EXPECT_NO_THROW(data_.open(QStringLiteral("POPASSET.DBF"), OpenMode::Exclusive));
}

TEST_F(ExclusiveUse, ARegisteredTableWithoutItsFileIsLeftOut) {
  // Only the file goes; the registration stays in the container. Seven registered tables less this
  // one leave six.
  ASSERT_TRUE(QFile::remove(data_.file(QStringLiteral("EXTRA.DBF"))));
  auto held = ExclusiveDatabase::take(data_.folder(), nullptr);
  ASSERT_TRUE(held);
  EXPECT_EQ(heldNames(*held).size(), 6u);  // the five tables of creation and POPHOL
}

TEST_F(ExclusiveUse, RefusedWhileAnotherUserHasTheDatabase) {
  struct Case {
    const char* what;
    // A lock, a table and a container have different types; shared_ptr<void> lets one field keep
    // any of them and still destroy it properly.
    std::function<std::shared_ptr<void>()> holdElsewhere;
    ExclusiveDatabase::Refusal refusal;
  };
  // The lambdas open nothing until called, so only one case holds the database at a time.
  const Case cases[] = {
      {"another job's lock", [&] { return std::shared_ptr<void>(data_.folder().takeLock()); },
       ExclusiveDatabase::Refusal::Locked},
      {"a table open shared",
       [&] { return std::shared_ptr<void>(data_.open(QStringLiteral("POPEVENT.DBF"))); },
       ExclusiveDatabase::Refusal::InUse},
      {"a foreign table open shared",
       [&] { return std::shared_ptr<void>(data_.open(QStringLiteral("EXTRA.DBF"))); },
       ExclusiveDatabase::Refusal::InUse},
      {"the container open shared",
       [&] { return std::shared_ptr<void>(data_.folder().openContainer(OpenMode::Shared)); },
       ExclusiveDatabase::Refusal::InUse},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    {
      const std::shared_ptr<void> elsewhere = each.holdElsewhere();
      // Starts as the other refusal, so the test sees that take() set it.
      auto refusal = each.refusal == ExclusiveDatabase::Refusal::Locked
                         ? ExclusiveDatabase::Refusal::InUse
                         : ExclusiveDatabase::Refusal::Locked;
      refusal = ExclusiveDatabase::Refusal::InUse;
      EXPECT_FALSE(ExclusiveDatabase::take(data_.folder(), &refusal));
      EXPECT_EQ(refusal, each.refusal);
      // Nothing is held after a refusal: the other user's opening goes on undisturbed.
      if (each.refusal == ExclusiveDatabase::Refusal::InUse) {
        EXPECT_FALSE(data_.folder().hasLockFile());
        EXPECT_NO_THROW(data_.open(QStringLiteral("POPASSET.DBF")));
      }
    }
    // The other holder is gone by now, so the database can be taken again. The result is a
    // temporary and is released at once, which leaves the next case a free database.
    EXPECT_TRUE(ExclusiveDatabase::take(data_.folder(), nullptr));
  }
}

}  // namespace
}  // namespace voltrell::store
