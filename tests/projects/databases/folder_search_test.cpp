// The folder search: which entries of a folder count, which are databases, which are added
// once, and the summary of the four counts.
#include "projects/databases/folder_search.h"

#include <gtest/gtest.h>

#include "common/test_support.h"
#include "projects/databases/list_test_support.h"

namespace voltrell::projects {
namespace {

// Both parts of the search, one after the other, as the new-database window runs them.
FolderSearchOutcome searchFolderForDatabases(DatabaseList& list, const QString& folder,
                                             const SearchStatus& status,
                                             FolderSearchCounts& counts) {
  // The first part only gathers what it finds and is not given the list. The list is written to
  // only after Done, so a missing folder leaves it untouched.
  std::vector<FoundDatabase> found;
  const FolderSearchOutcome outcome = findDatabases(folder, status, counts, found);
  if (outcome == FolderSearchOutcome::Done) addFoundDatabases(list, found, status, counts);
  return outcome;
}

using testing::makeDatabase;

class FolderSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    makeDatabase(at("SITE1/"), QStringLiteral("FIRST SITE"));
    // Lower-case file names must be recognised too; this folder is among the four added.
    makeDatabase(at("site2/"), QStringLiteral("SECOND SITE"), QStringLiteral("voltrell.dbc"),
                 QStringLiteral("poppj.dbf"));
    makeDatabase(at("LISTED/"), QStringLiteral("ALREADY THERE"));
    makeDatabase(at("Unnamed/"), QString());  // a header without a record
    // Ten characters more than DESC holds, so the entry is expected with the title cut to 60.
    makeDatabase(at("LONGTITLE/"), QString(70, u'T'));
    // A name with an extension is not even counted as a possibility, and the same goes for
    // notes.txt below.
    makeDatabase(at("OLD.BAK/"), QStringLiteral("HAS AN EXTENSION"));
    temp_.sub(QStringLiteral("regs/EMPTY"));
    QDir().mkpath(at("NOHEADER"));
    engine::Container::create(store::nativePath(at("NOHEADER/Voltrell.DBC")));
    QDir().mkpath(at("WRONGHEADER"));
    // Has both files, but its POPPJ is made with just these two fields instead of the schema
    // makeDatabase uses, and the folder is expected to count as one without data.
    engine::Container::create(store::nativePath(at("WRONGHEADER/Voltrell.DBC")));
    engine::Table::create(store::nativePath(at("WRONGHEADER/POPPJ.DBF")),
                          {{"PROJECTNO", engine::FieldType::Numeric, 10},
                           {"PROJTITLE", engine::FieldType::Character, 80}});
    temp_.writeFile(QStringLiteral("regs/README"));
    temp_.writeFile(QStringLiteral("regs/notes.txt"));
  }

  QString at(const char* name) const { return base_ + QString::fromLatin1(name); }

  FolderSearchCounts search(QStringList* statuses = nullptr) {
    FolderSearchCounts counts;
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_EQ(searchFolderForDatabases(
                  *list_, base_,
                  [statuses](const QString& text) {
                    if (statuses) *statuses << text;
                  },
                  counts),
              FolderSearchOutcome::Done);
    return counts;
  }

  // The order of these members matters: base_ is made inside temp_, and the list's first entry
  // calls at(), which reads base_.
  testing::TempFolder temp_;
  QString base_ = temp_.sub(QStringLiteral("regs"));
  std::unique_ptr<DatabaseList> list_ =
      testing::openList(temp_.sub(QStringLiteral("doc")), {{"MY OLD NAME", at("LISTED/")}});
};

TEST_F(FolderSearch, AddsEachNewDatabaseAndCountsTheRest) {
  QStringList statuses;
  // ".", "..", SITE1, site2, LISTED, Unnamed, LONGTITLE, EMPTY, NOHEADER, WRONGHEADER, README
  EXPECT_EQ(search(&statuses), (FolderSearchCounts{11, 2, 4, 1}));
  EXPECT_EQ(testing::descriptions(*list_),
            (testing::texts({"FIRST SITE", "MY OLD NAME", "SECOND SITE"})
             << QString(60, u'T') << QStringLiteral("UNNAMED")));
  ASSERT_TRUE(list_->seekDescription(QStringLiteral("SECOND SITE")));
  EXPECT_EQ(list_->path(), at("site2/"));
  // Without a header record there is no title, so the folder's name in capitals becomes the
  // description, while the path keeps its case.
  ASSERT_TRUE(list_->seekDescription(QStringLiteral("UNNAMED")));
  EXPECT_EQ(list_->path(), at("Unnamed/"));
  EXPECT_EQ(statuses.first(), QStringLiteral("Found         11 Possibilities..."));
  EXPECT_TRUE(statuses.contains(QStringLiteral("Adding FIRST SITE")));
}

TEST_F(FolderSearch, ASecondSearchAddsNothingAgain) {
  search();
  // The 4 added by the first search and LISTED are now all known by path, so 0 are added and 5
  // already exist.
  EXPECT_EQ(search(), (FolderSearchCounts{11, 2, 0, 5}));
  EXPECT_EQ(list_->table().recordCount(), 5u);
}

TEST_F(FolderSearch, AMissingFolderIsReported) {
  FolderSearchCounts counts;
  EXPECT_EQ(searchFolderForDatabases(
                *list_, at("NOT-THERE/"), [](const QString&) {}, counts),
            FolderSearchOutcome::FolderMissing);
  EXPECT_EQ(list_->table().recordCount(), 1u);
}

TEST(FolderSearchSummary, ShowsTheFourCountsWithoutBlanks) {
  // Two of the numbers are worked out: 11 less the 2 dot entries gives 9 located, and 9 less 4
  // added and 1 existing leaves 4 without data. The caller supplies the line break.
  EXPECT_EQ(folderSearchSummary({11, 2, 4, 1}, QStringLiteral("\r\n")),
            QStringLiteral("Located :9 'Real' Possibilities.\r\n"
                           "ADDED :4 Database(s) to the list.\r\n"
                           "1 Database(s) were found, but already existed in the list.\r\n"
                           "4 Folder(s) without any data to add."));
}

}  // namespace
}  // namespace voltrell::projects
