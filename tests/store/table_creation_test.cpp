/*
 * Exercises createPackAndReindex on temporary folders in different states: new, half made, holding
 * old tables, holding broken indexes, or locked. The fixture passes a data folder, a defaults
 * folder and a recorder for the progress texts. A test prepares files in the first two, calls run
 * and then reopens the tables to look at records, tags and catalogue. Handles used for the
 * preparation mostly sit in a block of their own, because a table or container left open would
 * change what the run can do. The cases show that one call both creates what is missing and
 * repairs what is there.
 */
#include "store/table_creation.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include "engine/container.h"
#include "engine/error.h"
#include "store/lock_file.h"
#include "store/schema.h"
#include "store_test_support.h"

namespace voltrell::store {
namespace {

using engine::OpenMode;
using engine::Table;

// Writes both kinds of text into one list, marked "status" or with the name of the box, so that
// their order relative to each other can be compared too.
class RecordedProgress : public CreationProgress {
 public:
  void status(const QString& text) override { log << QStringLiteral("status ") + text; }
  void box(const QString& box, const QString& text) override {
    log << box + QLatin1Char(' ') + text;
  }
  QStringList log;
};

// Makes an empty file, and would empty an existing one.
void touch(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// Leaves the table on the new record, so the caller can go straight on to delete it.
void addParameter(Table& poppm, const char* designator, const char* code, const char* descrip) {
  poppm.appendBlank();
  poppm.replace({{fields::DESIGNATOR, std::string(designator)},
                 {fields::CODE, std::string(code)},
                 {fields::DESCRIP, std::string(descrip)}});
}

// The defaulted comparison lets a test compare whole lists of rows at once.
struct ParameterRow {
  std::string designator, code, descrip;
  friend bool operator==(const ParameterRow&, const ParameterRow&) = default;
};

// Reads in record order, as no tag is set. DESCRIP is trimmed; DESIGNATOR and CODE are compared at
// their full width.
std::vector<ParameterRow> parameterRows(const testing::TempFolder& folder) {
  auto poppm = folder.open(QStringLiteral("POPPM.DBF"));
  std::vector<ParameterRow> rows;
  for (poppm->goTop(); !poppm->eof(); poppm->skip()) {
    rows.push_back({poppm->text(fields::DESIGNATOR), poppm->text(fields::CODE),
                    trimmed(poppm->text(fields::DESCRIP))});
  }
  return rows;
}

class TableCreation : public ::testing::Test {
 protected:
  // May be called more than once in a test. The log keeps growing over the calls, so clear it to
  // look at a single run.
  CreationOutcome run() {
    return createPackAndReindex(data_.folder(), defaults_.folder(), progress_);
  }
  // Registers EXTRA.DBF, a table that table creation does not know, in the container, holding
  // `live` records and then a deleted one; returns the container, still open exclusively.
  std::unique_ptr<engine::Container> registerForeignTable(int live) {
    auto container = engine::Container::open(nativePath(data_.file(QStringLiteral("Voltrell.DBC"))),
                                             {.mode = OpenMode::Exclusive});
    auto extra = Table::create(nativePath(data_.file(QStringLiteral("EXTRA.DBF"))),
                               {{"NAME", engine::FieldType::Character, 10}});
    // The loop runs live + 1 times and leaves the table on the last record, which is then deleted.
    // With live = 1 there are two records and a pack leaves one; with live = 0 a pack would leave
    // none.
    for (int record = 0; record <= live; ++record) extra->appendBlank();
    extra->deleteRecord();
    container->registerTable(*extra);
    return container;
  }
  testing::TempFolder data_;
  testing::TempFolder defaults_;
  RecordedProgress progress_;
};

TEST_F(TableCreation, ANewFolderGetsTheContainerEveryTableAndTheVersionRecord) {
  ASSERT_EQ(run(), CreationOutcome::Done);

  EXPECT_TRUE(data_.exists(QStringLiteral("Voltrell.DBC")));
  EXPECT_FALSE(data_.exists(QStringLiteral("Locked.DCT")));
  // Without defaults the parameters consist of the version record alone.
  EXPECT_EQ(parameterRows(data_), (std::vector<ParameterRow>{{"0", "-1", "1.00"}}));

  auto container = engine::Container::open(nativePath(data_.file(QStringLiteral("Voltrell.DBC"))));
  std::vector<std::string> registered;
  for (const auto& entry : container->tables()) registered.push_back(entry.name);
  // The container lists the tables in lower case and in the order they were made.
  EXPECT_EQ(registered, (std::vector<std::string>{"poppj", "poppm", "popasset", "popevent",
                                                  "popatt", "pophol"}));
  for (const TableDef* def :
       {&popPj(), &popPm(), &popAssetAsCreated(), &popEvent(), &popAtt(), &popHol()}) {
    auto table = data_.open(QString::fromStdString(def->name) + QStringLiteral(".DBF"));
    // The link back to the container is a bare file name without a folder.
    EXPECT_EQ(table->containerBacklink(), "Voltrell.DBC") << def->name;
    ASSERT_EQ(table->tags().size(), def->tags.size()) << def->name;
    // POPASSET starts without REFNO, which the structure upgrade adds later. The second half of
    // the condition limits the check to that table.
    EXPECT_FALSE(table->hasField(fields::REFNO) && def == &popAssetAsCreated());
  }

  // The whole list is compared, so a changed, added or reordered text fails here. POPPM reports
  // one record because of its version record.
  EXPECT_EQ(
      progress_.log,
      (QStringList{
          QStringLiteral("status Creating Database"), QStringLiteral("status Creating Tables"),
          QStringLiteral("POPPJ Creating..."), QStringLiteral("POPPJ Indexing..."),
          QStringLiteral("POPPJ Done:       0 Records"), QStringLiteral("POPPM Creating..."),
          QStringLiteral("POPPM Indexing POPPM..."), QStringLiteral("POPPM Done:       1 Records"),
          QStringLiteral("POPASSET POPASSET..."), QStringLiteral("POPASSET Done:       0 Records"),
          QStringLiteral("POPEVENT POPEVENT..."), QStringLiteral("POPEVENT Done:       0 Records"),
          QStringLiteral("PopAtt POPATT..."), QStringLiteral("PopAtt Indexing POPATT..."),
          QStringLiteral("PopAtt Indexing POPATT1..."),
          QStringLiteral("PopAtt Done:       0 Records"), QStringLiteral("PopHol POPHOL..."),
          QStringLiteral("PopHol Indexing POPHOL..."),
          QStringLiteral("PopHol Done:       0 Records")}));
}

TEST_F(TableCreation, AnEmptyParameterTableLeftByAnInterruptedRunIsSeeded) {
  // The returned handles are dropped at the end of each statement, so both files are closed before
  // the run. With the container and an empty POPPM in place, existing files alone must not be
  // taken for a complete database.
  engine::Container::create(nativePath(data_.file(QStringLiteral("Voltrell.DBC"))));
  Table::create(nativePath(data_.file(QStringLiteral("POPPM.DBF"))), popPm().fields);
  ASSERT_FALSE(databaseComplete(data_.folder()));
  ASSERT_EQ(run(), CreationOutcome::Done);
  EXPECT_EQ(parameterRows(data_), (std::vector<ParameterRow>{{"0", "-1", "1.00"}}));
  EXPECT_TRUE(databaseComplete(data_.folder()));
}

// The rows are copied in order and the version is changed in place: 0.50 becomes 1.00 and stays
// the second row. The row deleted in the defaults is not carried over.
TEST_F(TableCreation, DefaultsSeedTheParametersWithTheVersionSetTo100) {
  {
    auto defaults =
        Table::create(nativePath(defaults_.file(QStringLiteral("POPPM.DBF"))), popPm().fields);
    addParameter(*defaults, "L", "01", "Appliance");
    addParameter(*defaults, "0", "-1", "0.50");
    addParameter(*defaults, "0", "-2", "SUN,SAT,");
    addParameter(*defaults, "X", "99", "deleted in the defaults");
    defaults->deleteRecord();
  }
  ASSERT_EQ(run(), CreationOutcome::Done);
  EXPECT_EQ(parameterRows(data_),
            (std::vector<ParameterRow>{
                {"L", "01", "Appliance"}, {"0", "-1", "1.00"}, {"0", "-2", "SUN,SAT,"}}));
}

// Defaults that hold rows but no version are copied as they are, unlike an empty parameter table,
// which gets a version record. The file name is in mixed case and must still be found.
TEST_F(TableCreation, DefaultsWithoutAVersionRecordLeaveNone) {
  {
    auto defaults =
        Table::create(nativePath(defaults_.file(QStringLiteral("popPM.dbf"))), popPm().fields);
    addParameter(*defaults, "L", "01", "Appliance");
  }
  ASSERT_EQ(run(), CreationOutcome::Done);
  EXPECT_EQ(parameterRows(data_), (std::vector<ParameterRow>{{"L", "01", "Appliance"}}));
}

TEST_F(TableCreation, OldTablesWithoutContainerArePackedAndReindexedNotRecreated) {
  {
    auto assets = Table::create(nativePath(data_.file(QStringLiteral("popasset.dbf"))),
                                popAssetAsCreated().fields);
    for (const char* code : {"         1", "         2", "         3"}) {
      assets->appendBlank();
      assets->replace(fields::CODE, std::string(code));
    }
    // Deleting the middle record makes the pack visible: asset 3 moves from record 3 to record 2,
    // and the seek below must find it there through the new index.
    assets->go(2);
    assets->deleteRecord();
  }
  ASSERT_EQ(run(), CreationOutcome::Done);
  // A table made anew would bear the upper-case name.
  EXPECT_FALSE(data_.exists(QStringLiteral("POPASSET.DBF"))) << "the old file name is kept";
  auto assets = data_.open(QStringLiteral("popasset.dbf"));
  EXPECT_EQ(assets->recordCount(), 2u);
  assets->setOrder(POPASS1);
  EXPECT_TRUE(assets->seek(std::string_view("         3")));
  EXPECT_EQ(assets->recno(), 2u);
  EXPECT_TRUE(progress_.log.contains(QStringLiteral("POPASSET Packing...")));
  EXPECT_TRUE(progress_.log.contains(QStringLiteral("POPASSET Done:       2 Records")));
}

// Pack and reindex is the repair for an index that disagrees with its table or that cannot
// be read at all: cut short, or gone.
TEST_F(TableCreation, AnIndexThatCannotBeReadIsBuiltAgain) {
  ASSERT_EQ(run(), CreationOutcome::Done);
  {
    auto assets = data_.open(QStringLiteral("POPASSET.DBF"), OpenMode::Exclusive);
    // Entered in descending order, so that reading 5 at the top proves the rebuilt index is in use
    // and not the record order.
    for (const char* code : {"         7", "         5"}) {
      assets->appendBlank();
      assets->replace(fields::CODE, std::string(code));
    }
  }
  // The second round starts from the index the first one rebuilt.
  for (const bool cut : {true, false}) {
    SCOPED_TRACE(cut ? "cut short" : "gone");
    QFile index(data_.file(QStringLiteral("POPASSET.CDX")));
    ASSERT_TRUE(cut ? index.resize(1024) : index.remove());
    // Opening the table in the ordinary way fails at this point, so the run has to repair a table
    // that cannot simply be opened.
    EXPECT_THROW(data_.open(QStringLiteral("POPASSET.DBF")), engine::EngineError);

    ASSERT_EQ(run(), CreationOutcome::Done);
    auto assets = data_.open(QStringLiteral("POPASSET.DBF"));
    EXPECT_EQ(assets->tags().size(), popAssetAsCreated().tags.size());
    assets->setOrder(POPASS1);
    assets->goTop();
    EXPECT_EQ(assets->text(fields::CODE), "         5");
    EXPECT_TRUE(assets->seek(std::string_view("         7")));
  }
}

// Two catalogue entries name the same table, one of them in lower case, and the log must show a
// single AllOthers line for it.
TEST_F(TableCreation, AForeignTableOfTheCatalogueIsPackedOnceUnderOthers) {
  ASSERT_EQ(run(), CreationOutcome::Done);
  {
    // The container is open exclusively, so it has to be closed at the end of this block before
    // the next run.
    const auto container = registerForeignTable(1);
    // A second catalogue record of the same name, as another tool may leave one.
    Table& catalogue = container->catalogue();
    catalogue.appendBlank();
    catalogue.replace({{"PARENTID", engine::Value(std::int64_t{1})},
                       {"OBJECTTYPE", std::string("Table")},
                       {"OBJECTNAME", std::string("extra")}});
  }
  progress_.log.clear();
  ASSERT_EQ(run(), CreationOutcome::Done);
  // Of the two records the deleted one is gone.
  EXPECT_EQ(data_.open(QStringLiteral("EXTRA.DBF"))->recordCount(), 1u);
  EXPECT_EQ(progress_.log.filter(QStringLiteral("AllOthers")),
            QStringList{QStringLiteral("AllOthers EXTRA...")});
}

TEST_F(TableCreation, AForeignTableInUseElsewhereIsSkippedSilently) {
  ASSERT_EQ(run(), CreationOutcome::Done);
  // The returned container is dropped at once and therefore closed. The single record is a deleted
  // one, so a count still at 1 shows that no pack took place.
  registerForeignTable(0);
  const auto inUse = data_.open(QStringLiteral("EXTRA.DBF"));
  ASSERT_EQ(run(), CreationOutcome::Done);
  EXPECT_EQ(inUse->recordCount(), 1u) << "not packed";
  EXPECT_FALSE(data_.exists(QStringLiteral("Locked.DCT")));
}

// A foreign table in use elsewhere is passed over, but one that opens and then fails must not be:
// the error reaches the caller as an exception.
TEST_F(TableCreation, AForeignTableThatOpensButCannotBePackedIsAFailure) {
  ASSERT_EQ(run(), CreationOutcome::Done);
  {
    auto container = engine::Container::open(nativePath(data_.file(QStringLiteral("Voltrell.DBC"))),
                                             {.mode = OpenMode::Exclusive});
    auto extra = Table::create(nativePath(data_.file(QStringLiteral("EXTRA.DBF"))),
                               {{"NOTES", engine::FieldType::Memo, 4}});
    extra->appendBlank();
    extra->replace("NOTES", std::string(5000, 'n'));
    extra->appendBlank();
    extra->deleteRecord();
    container->registerTable(*extra);
  }
  // The memo file loses the blocks the record points at.
  ASSERT_TRUE(QFile::resize(data_.file(QStringLiteral("EXTRA.FPT")), 512));
  EXPECT_THROW(run(), engine::EngineError);
}

// The same names are placed in a subfolder, where they must survive. The patterns match in lower
// case too, as x.tbx shows, and notes.txt marks the limit of what is deleted.
TEST_F(TableCreation, LeftoverFilesAreDeletedOnlyInTheDataFolder) {
  const QString other = data_.sub(QStringLiteral("keep"));
  for (const char* name : {"OLD.BAK", "backup(Voltrell).zip", "POPASSET.TBK", "x.tbx"}) {
    touch(data_.file(QString::fromLatin1(name)));
    touch(other + QString::fromLatin1(name));
  }
  touch(data_.file(QStringLiteral("notes.txt")));
  ASSERT_EQ(run(), CreationOutcome::Done);
  for (const char* name : {"OLD.BAK", "backup(Voltrell).zip", "POPASSET.TBK", "x.tbx"}) {
    EXPECT_FALSE(data_.exists(QString::fromLatin1(name))) << name;
    EXPECT_TRUE(QFile::exists(other + QString::fromLatin1(name))) << name;
  }
  EXPECT_TRUE(data_.exists(QStringLiteral("notes.txt")));
}

TEST_F(TableCreation, APresentLockFileChangesNothing) {
  // Held to the end of the test. The run must give up before it makes a container or reports any
  // progress, which is why the log is empty.
  auto lock = DataFolderLock::take(data_.path());
  ASSERT_TRUE(lock);
  EXPECT_EQ(run(), CreationOutcome::AlreadyLocked);
  EXPECT_FALSE(data_.exists(QStringLiteral("Voltrell.DBC")));
  EXPECT_TRUE(progress_.log.isEmpty());
}

}  // namespace
}  // namespace voltrell::store
