// The database list: made on first use, tidied when it can be had alone, opened shared in
// description order, and the look-ups and writes the windows build on.
#include "projects/databases/database_list.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include "common/test_support.h"
#include "engine/error.h"
#include "projects/databases/list_test_support.h"

namespace voltrell::projects {
namespace {

using engine::OpenMode;
using testing::descriptions;
using testing::Entry;
using testing::openList;
using testing::TempFolder;

// Opens the table file directly instead of through DatabaseList, so a test can read the stored
// schema and records, or hold or alter the file in the mode it asks for. The name is simply joined
// on, so doclocation must end with a separator.
std::unique_ptr<engine::Table> openListTable(const QString& doclocation, OpenMode mode) {
  return engine::Table::open(store::nativePath(doclocation + QStringLiteral("VoltrellFiles.DBF")),
                             {.mode = mode});
}

TEST(DatabaseListOpening, FirstUseMakesTheLocationTheContainerAndAnEmptyTable) {
  TempFolder temp;
  const QString doclocation = temp.path() + QStringLiteral("WorkStation/Deeper/");
  // Starts at a value the call should not leave, so the later check for None shows that a
  // successful open writes the outcome too.
  ListFailure failure = ListFailure::Locked;
  auto list = DatabaseList::open(doclocation, QStringLiteral("VoltrellFiles"), failure);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(failure, ListFailure::None);
  EXPECT_FALSE(list->atEntry());
  // The list is closed before its files are opened directly, so the checks below see what it left
  // on disk.
  list.reset();

  auto container =
      engine::Container::open(store::nativePath(doclocation + QStringLiteral("VoltrellFiles.DBC")));
  const std::vector<engine::ContainerTable> tables = container->tables();
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].name, "dtafiles");
  EXPECT_EQ(tables[0].path, "VoltrellFiles.DBF");

  auto table = openListTable(doclocation, OpenMode::Shared);
  EXPECT_EQ(table->recordCount(), 0u);
  EXPECT_EQ(table->field("DESC").type, engine::FieldType::Character);
  EXPECT_EQ(table->field("DESC").length, 60);
  EXPECT_EQ(table->field("PATH").length, 250);
  ASSERT_EQ(table->tags().size(), 1u);
  EXPECT_EQ(table->tags()[0].name, "DTAFILES");
  EXPECT_EQ(table->tags()[0].expression, "DESC");
  EXPECT_FALSE(table->tags()[0].unique);
}

TEST(DatabaseListOpening, ALocationThatCannotBeMadeIsReported) {
  TempFolder temp;
  // A plain file stands where the path needs a folder, so no folder can be made beneath it and the
  // open stops at the location.
  temp.writeFile(QStringLiteral("plain-file"));
  ListFailure failure = ListFailure::None;
  auto list = DatabaseList::open(temp.path() + QStringLiteral("plain-file/WorkStation/"),
                                 QStringLiteral("VoltrellFiles"), failure);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(failure, ListFailure::LocationMissing);
}

TEST(DatabaseListOpening, AContainerHeldExclusivelyElsewhereIsReportedAsLocked) {
  TempFolder temp;
  // The returned list is dropped at the end of the statement. That leaves the files in place with
  // no handle of the list on them, which the exclusive open below needs.
  openList(temp.path());
  auto holder =
      engine::Container::open(store::nativePath(temp.path() + QStringLiteral("VoltrellFiles.DBC")),
                              {.mode = OpenMode::Exclusive});
  ListFailure failure = ListFailure::None;
  auto list = DatabaseList::open(temp.path(), QStringLiteral("VoltrellFiles"), failure);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(failure, ListFailure::Locked);
}

// Follows one record through its removal. Deleting BETA hides it at once, because TempFolder
// switches hideDeleted on, but the file keeps 3 records while somebody else has the table open.
// The next open without company brings it down to 2.
TEST(DatabaseListOpening, DeletedEntriesStayInTheFileUntilTheListIsOpenedAlone) {
  TempFolder temp;
  {
    auto list = openList(temp.path(), {{"ALPHA", "/a/"}, {"BETA", "/b/"}, {"GAMMA", "/c/"}});
    ASSERT_TRUE(list->seekDescription(QStringLiteral("BETA")));
    list->deleteCurrent();
    EXPECT_EQ(descriptions(*list), (testing::texts({"ALPHA", "GAMMA"})));
  }
  {
    // Declared before the list and therefore destroyed after it, so the table is shared for as
    // long as this list is open and the tidying cannot take place.
    auto otherWorkstation = openListTable(temp.path(), OpenMode::Shared);
    auto list = openList(temp.path());
    EXPECT_EQ(descriptions(*list), (testing::texts({"ALPHA", "GAMMA"})));
    EXPECT_EQ(list->table().recordCount(), 3u);
  }
  // Both handles of the block above are gone, so this open has the table to itself and removes the
  // deleted record: 3 becomes 2.
  auto list = openList(temp.path());
  EXPECT_EQ(list->table().recordCount(), 2u);
  EXPECT_EQ(descriptions(*list), (testing::texts({"ALPHA", "GAMMA"})));
}

TEST(DatabaseListOpening, OpeningAloneRebuildsAMissingTag) {
  TempFolder temp;
  openList(temp.path(), {{"ZULU", "/z/"}, {"ALPHA", "/a/"}});
  // The table is a temporary, so its exclusive hold ends with the statement and the list can be
  // opened again on the next line.
  openListTable(temp.path(), OpenMode::Exclusive)->deleteTag("DTAFILES");
  auto list = openList(temp.path());
  EXPECT_EQ(list->table().order(), "DTAFILES");
  // ZULU was appended first, so reading ALPHA first proves that the rebuilt tag is in use and not
  // the record order.
  EXPECT_EQ(descriptions(*list), (testing::texts({"ALPHA", "ZULU"})));
}

// The entries are appended out of description order: by record SITE ONE EXTRA, SITE ONE, NORTH,
// but by tag NORTH, SITE ONE, SITE ONE EXTRA. The folder is declared before the list because the
// list is made in it and has to close before it is removed.
class ListLookUps : public ::testing::Test {
 protected:
  TempFolder temp_;
  std::unique_ptr<DatabaseList> list_ = openList(
      temp_.path(),
      {{"SITE ONE EXTRA", "/regs/one-extra/"}, {"SITE ONE", "/regs/one/"}, {"NORTH", "/regs/"}});
};

TEST_F(ListLookUps, WholeDescriptionsAndLeadingPartsAreFoundInTheirOwnWays) {
  struct Case {
    const char* text;
    bool whole;
    const char* found;  // nullptr: none current
  };
  // A whole look-up for SITE fails although two descriptions begin with it. The leading look-up
  // gives SITE ONE, the first in tag order, although SITE ONE EXTRA has the lower record number.
  // Text in letters the list cannot store is an ordinary miss, not an exception.
  const Case cases[] = {
      {"SITE ONE", true, "SITE ONE"},
      {"SITE", true, nullptr},
      {"SITE ONE EXTRA", true, "SITE ONE EXTRA"},
      {"SITE", false, "SITE ONE"},
      {"NORTH", false, "NORTH"},
      {"SOUTH", false, nullptr},
      {"Кириллица", false, nullptr},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    const bool found = c.whole ? list_->seekDescription(text) : list_->seekLeading(text);
    EXPECT_EQ(found, c.found != nullptr) << c.text;
    // A miss also gives up the entry that was current: after SITE ONE is found, the failed look-up
    // for SITE leaves desc() empty.
    EXPECT_EQ(list_->desc(), c.found ? QString::fromLatin1(c.found) : QString()) << c.text;
  }
}

TEST_F(ListLookUps, PathLookUpMatchesEntriesThatBeginWithThePathAndKeepsTheCurrentEntry) {
  ASSERT_TRUE(list_->seekDescription(QStringLiteral("NORTH")));
  // The listed path must begin with the path asked for, not the other way round. So /regs/ is held
  // through all three entries, while /regs/one/deeper/ is not, although /regs/one/ is listed. Case
  // counts, as /REGS/ shows.
  const struct {
    const char* path;
    bool held;
  } cases[] = {{"/regs/one/", true},  {"/regs/", true},  {"/regs/one-extra/", true},
               {"/regs/two/", false}, {"/REGS/", false}, {"/regs/one/deeper/", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(list_->hasPathStartingWith(QString::fromLatin1(c.path)), c.held) << c.path;
    EXPECT_EQ(list_->desc(), QStringLiteral("NORTH"));
  }
}

TEST_F(ListLookUps, DeletingMovesToThePreviousEntryOrToTheFirst) {
  // The rows build on each other. From NORTH, SITE ONE, SITE ONE EXTRA, deleting the last steps
  // back to SITE ONE. Deleting NORTH, which has nothing before it, goes to the first one left,
  // again SITE ONE. Deleting that leaves no entry current.
  const struct {
    const char* deleted;
    const char* current;
  } cases[] = {{"SITE ONE EXTRA", "SITE ONE"}, {"NORTH", "SITE ONE"}, {"SITE ONE", ""}};
  for (const auto& c : cases) {
    ASSERT_TRUE(list_->seekDescription(QString::fromLatin1(c.deleted)));
    list_->deleteCurrent();
    EXPECT_EQ(list_->desc(), QString::fromLatin1(c.current)) << c.deleted;
  }
  EXPECT_FALSE(list_->atEntry());
}

TEST_F(ListLookUps, OnlyPathsTheListCanHoldWholeAreAccepted) {
  EXPECT_TRUE(list_->canStorePath(QStringLiteral("/home/ann/Données/Regs/")));
  // 250 is the length of the PATH field, so 251 is the first length refused. The Cyrillic path is
  // short and is refused for its letters alone.
  EXPECT_TRUE(list_->canStorePath(QString(250, u'x')));
  EXPECT_FALSE(list_->canStorePath(QString(251, u'x')));
  EXPECT_FALSE(list_->canStorePath(QStringLiteral("/home/ann/Документы/")));
  EXPECT_THROW(list_->append(QStringLiteral("NEW"), QStringLiteral("/Документы/")),
               engine::EngineError);
  // The refused append must not leave a blank record behind, so the count stays at the fixture's
  // 3.
  EXPECT_EQ(list_->table().recordCount(), 3u);
}

TEST_F(ListLookUps, StoredTextReadsBackWithoutPadding) {
  ASSERT_TRUE(list_->seekDescription(QStringLiteral("NORTH")));
  // This rewrites the description the tag is built on, so the look-up that follows also shows that
  // the index went along with the change.
  list_->store(QStringLiteral("NORTH CAFÉ"), QStringLiteral("/regs/café/"));
  ASSERT_TRUE(list_->seekDescription(QStringLiteral("NORTH CAFÉ")));
  EXPECT_EQ(list_->path(), QStringLiteral("/regs/café/"));
  // The field itself still comes back at its full 60 characters; path() is read above without such
  // padding.
  EXPECT_EQ(list_->table().text("DESC").size(), 60u);
  list_->storePath(QString());
  EXPECT_EQ(list_->path(), QString());
}

}  // namespace
}  // namespace voltrell::projects
