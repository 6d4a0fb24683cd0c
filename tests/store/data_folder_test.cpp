// The data-folder object: its path normalised once, tables and the container found whatever
// the case of their file names (new files spelt as the schema spells them), and POPPM held
// as one opening until the folder closes its tables, which a maintenance job does first.
#include "store/data_folder.h"

#include <gtest/gtest.h>

#include "engine/container.h"
#include "engine/error.h"
#include "store/schema.h"
#include "store/table_creation.h"
#include "store_test_support.h"

namespace voltrell::store {
namespace {

using engine::OpenMode;

class NoProgress : public CreationProgress {
 public:
  void status(const QString&) override {}
  void box(const QString&, const QString&) override {}
};

TEST(DataFolder, ItsPathEndsWithOneSeparatorAndNoBlanks) {
  for (const char* location : {"/srv/regs/SITE1", "/srv/regs/SITE1/", "/srv/regs/SITE1/   "}) {
    EXPECT_EQ(DataFolder(QString::fromLatin1(location)).path(), QStringLiteral("/srv/regs/SITE1/"))
        << location;
  }
}

TEST(DataFolder, FindsFilesWhateverTheirCaseAndSpellsNewOnesAsTheSchema) {
  testing::TempFolder temp;
  engine::Container::create(nativePath(temp.file(QStringLiteral("voltrell.dbc"))));
  engine::Table::create(nativePath(temp.file(QStringLiteral("popasset.dbf"))),
                        popAssetAsCreated().fields);
  DataFolder folder(temp.path());

  EXPECT_TRUE(folder.hasContainer());
  EXPECT_NO_THROW(folder.openContainer(OpenMode::Exclusive));
  EXPECT_TRUE(folder.hasTable(POPASSET));
  EXPECT_EQ(folder.open(POPASSET)->path().filename(), std::filesystem::path("popasset.dbf"));
  EXPECT_FALSE(folder.hasTable(POPEVENT));
  EXPECT_THROW(folder.open(POPEVENT), engine::EngineError);

  folder.create(popEvent());
  EXPECT_TRUE(temp.exists(QStringLiteral("POPEVENT.DBF")));
  EXPECT_TRUE(folder.hasTable(POPEVENT));
  EXPECT_FALSE(folder.hasLockFile());
}

TEST(DataFolder, HoldsTheParameterTableUntilItClosesItsTables) {
  testing::TempFolder data;
  testing::TempFolder defaults;
  NoProgress progress;
  ASSERT_EQ(createPackAndReindex(data.folder(), defaults.folder(), progress),
            CreationOutcome::Done);
  DataFolder folder(data.path());

  engine::Table& poppm = folder.parameterTable();
  EXPECT_EQ(&folder.parameterTable(), &poppm);
  EXPECT_THROW(folder.open(POPPM, OpenMode::Exclusive), engine::EngineError);
  folder.closeTables();
  EXPECT_NO_THROW(folder.open(POPPM, OpenMode::Exclusive));

  // A maintenance job needs every table alone: it closes what the folder holds first.
  folder.parameterTable();
  EXPECT_EQ(createPackAndReindex(folder, defaults.folder(), progress), CreationOutcome::Done);
}

}  // namespace
}  // namespace voltrell::store
