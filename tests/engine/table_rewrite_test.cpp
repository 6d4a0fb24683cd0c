// Pack, zap and adding a field: the new files replace the old ones whole; adding a field
// keeps the old table and memo as .BAK and .TBK; an interrupted rewrite is finished or
// undone when the table is next opened.

#include <gtest/gtest.h>

#include <functional>

#include "engine/dbf/rewrite_journal.h"
#include "engine/error.h"
#include "engine/io/faulty_file_system.h"
#include "engine/table.h"
#include "support/test_support.h"

namespace voltrell::engine {
namespace {

using testing::fileBytes;

// Runs the operations that rewrite a whole table and checks both the open table and the files they
// leave. Each fixture table has six records whose code and memo carry the record number, the even
// ones deleted, so a memo that strayed to another record shows at once and a packed table must
// read 1, 3, 5. Tests that reopen the table close it first, because a second open would meet the
// exclusive one. Staging files and journals are written by hand where an interrupted rewrite is
// needed, and the file operations are recorded where their order matters.
class Rewrite : public ::testing::Test {
 protected:
  // Some tests call this again to get the unpacked table back, so it has to work over existing
  // files as well as in an emptied folder. The table closes on return, which leaves the file free
  // for an exclusive open.
  void SetUp() override {
    auto table =
        Table::create(path, {{"CODE", FieldType::Character, 4}, {"NOTES", FieldType::Memo}});
    for (int i = 1; i <= 6; ++i) {
      table->appendBlank();
      table->replace({{"CODE", std::to_string(i)}, {"NOTES", "memo " + std::to_string(i)}});
      if (i % 2 == 0) table->deleteRecord();
    }
  }
  std::unique_ptr<Table> openExclusive() { return Table::open(path, {OpenMode::Exclusive}); }
  // Walks in the table's current order and moves its record pointer. Deleted records are listed
  // too, so "2:memo 2 " is missing only once the record itself is gone.
  std::string codes(Table& table) {
    std::string seen;
    for (table.goTop(); !table.eof(); table.skip())
      seen += table.text("CODE").substr(0, 1) + ":" + table.text("NOTES") + " ";
    return seen;
  }

  // Must stay above path: members are initialised in the order they are declared, and path is
  // built from dir.
  testing::TempDir dir;
  std::filesystem::path path = dir / "R.DBF";
};

TEST_F(Rewrite, PackDropsDeletedRecordsAndKeepsTheirOrderAndMemos) {
  auto table = openExclusive();
  table->pack();
  EXPECT_EQ(table->recordCount(), 3u);
  EXPECT_EQ(codes(*table), "1:memo 1 3:memo 3 5:memo 5 ");
  auto bytes = fileBytes(path);
  // A record takes 9 bytes: the deletion flag, 4 of CODE and a 4-byte memo block number. With the
  // end mark the file has 360 + 27 + 1 = 388 bytes.
  EXPECT_EQ(bytes.size(), 360u + 3 * 9 + 1);  // header 296 + 2 * 32
  EXPECT_EQ(bytes.back(), 0x1A);
  table.reset();
  EXPECT_EQ(codes(*Table::open(path)), "1:memo 1 3:memo 3 5:memo 5 ");
  EXPECT_FALSE(std::filesystem::exists(dir / "R.DBF.new"));
  EXPECT_FALSE(std::filesystem::exists(dir / "R.DBF.journal"));
}

TEST_F(Rewrite, ZapEmptiesTableAndMemoFile) {
  auto table = openExclusive();
  table->zap();
  EXPECT_EQ(table->recordCount(), 0u);
  EXPECT_TRUE(table->eof() && table->bof());
  // Only the memo file's 512-byte header is left.
  EXPECT_EQ(fileBytes(dir / "R.FPT").size(), 512u);
  table->appendBlank();
  table->replace("NOTES", std::string("again"));
  // The blank CODE gives a space before the colon.
  EXPECT_EQ(codes(*table), " :again ");
}

TEST_F(Rewrite, AddFieldKeepsValuesAndLeavesBackups) {
  const auto oldTable = fileBytes(path);
  const auto oldMemo = fileBytes(dir / "R.FPT");
  auto table = openExclusive();
  // The last argument lets the field hold nulls. No field did before, so the hidden _NullFlags
  // field has to be added along with it.
  table->addField({"READING", FieldType::Numeric, 6, 2, true});
  EXPECT_EQ(fileBytes(dir / "R.BAK"), oldTable);
  EXPECT_EQ(fileBytes(dir / "R.TBK"), oldMemo);
  EXPECT_EQ(table->recordCount(), 6u);
  ASSERT_TRUE(table->hasField("_NullFlags"));
  EXPECT_EQ(codes(*table), "1:memo 1 2:memo 2 3:memo 3 4:memo 4 5:memo 5 6:memo 6 ");
  table->go(2);
  EXPECT_TRUE(table->deleted());
  // Records that were there before get zero, not null, although the new field accepts nulls.
  EXPECT_EQ(table->number("READING"), 0.0);
  EXPECT_FALSE(table->isNull("READING"));
  table->replace("READING", 12.5);
  table.reset();
  auto reopened = Table::open(path);
  reopened->go(2);
  EXPECT_EQ(reopened->number("READING"), 12.5);
  EXPECT_EQ(reopened->text("NOTES"), "memo 2");
}

// A table of several MiB is copied in chunks: every record, in order, comes through pack and
// adding a field, those of the first chunk as well as those of the last.
TEST(LargeRewrite, PackAndAddFieldKeepEveryRecordOfATableOfSeveralChunks) {
  testing::TempDir dir;
  const auto path = dir / "BIG.DBF";
  constexpr std::uint32_t kRecords = 16000;  // 211-byte records: about 3.2 MiB
  // Padded to the field's width, because text returns the trailing blanks as well.
  auto assetNo = [](std::uint32_t i) {
    std::string text = "A" + std::to_string(i);
    text.resize(10, ' ');
    return text;
  };
  auto descrip = [](std::uint32_t i) {
    std::string text = "appliance " + std::to_string(i) + " of room " + std::to_string(i % 97);
    text.resize(200, ' ');
    return text;
  };
  Table::create(path,
                {{"ASSETNO", FieldType::Character, 10}, {"DESCRIP", FieldType::Character, 200}});
  auto table = Table::open(path, {OpenMode::Exclusive});
  {
    AppendBatch batch(*table);
    for (std::uint32_t i = 1; i <= kRecords; ++i)
      table->append({{"ASSETNO", assetNo(i)}, {"DESCRIP", descrip(i)}});
    batch.commit();
  }
  for (std::uint32_t n = 7; n <= kRecords; n += 7) {
    table->go(n);
    table->deleteRecord();
  }
  // 16000 / 7 is 2285 in whole numbers, so 13715 records stay.
  constexpr std::uint32_t kKept = kRecords - kRecords / 7;
  // Walks the packed table: the records not deleted, in their order, every byte of them.
  auto expectKept = [&](Table& t, const char* after) {
    ASSERT_EQ(t.recordCount(), kKept) << after;
    std::uint32_t original = 0;
    std::uint32_t seen = 0;
    for (t.goTop(); !t.eof(); t.skip()) {
      // Follows the record number from before the pack. After 6 comes 7, which was deleted, so it
      // moves on to 8; two multiples of seven never meet, so one extra step is enough.
      if (++original % 7 == 0) ++original;
      ++seen;
      ASSERT_EQ(t.text("ASSETNO"), assetNo(original)) << after << ", record " << t.recno();
      ASSERT_EQ(t.text("DESCRIP"), descrip(original)) << after << ", record " << t.recno();
      ASSERT_FALSE(t.deleted()) << after << ", record " << t.recno();
      if (t.hasField("READING")) {
        ASSERT_EQ(t.number("READING"), 0.0) << after << ", record " << t.recno();
      }
    }
    EXPECT_EQ(seen, kKept) << after;
  };
  table->pack();
  expectKept(*table, "pack");
  // The comma closes the old table before the new open runs. A plain assignment would open the
  // file while the exclusive table still held it.
  table = (table.reset(), Table::open(path, {OpenMode::Exclusive}));
  expectKept(*table, "pack, reopened");
  table->addField({"READING", FieldType::Numeric, 6, 2});
  expectKept(*table, "add field");
  table = (table.reset(), Table::open(path));
  expectKept(*table, "add field, reopened");
}

// The staged table, memo file and index of a rewrite (and the backups of adding a field) reach
// the disk before they are renamed into place: each is synced after its last write and before
// its rename.
TEST_F(Rewrite, StagedTableMemoAndBackupsAreSyncedBeforeTheirRename) {
  struct Case {
    const char* name;
    std::function<void(Table&)> run;
    std::vector<std::string> staged;
  };
  const std::vector<Case> rewrites = {
      {"pack", [](Table& t) { t.pack(); }, {"R.DBF.new", "R.FPT.new", "R.CDX.new"}},
      {"zap", [](Table& t) { t.zap(); }, {"R.DBF.new", "R.FPT.new", "R.CDX.new"}},
      {"add field",
       [](Table& t) {
         t.addField({"READING", FieldType::Numeric, 6, 2});
       },
       {"R.DBF.new", "R.FPT.new", "R.CDX.new", "R.BAK.new", "R.TBK.new"}},
  };
  using Kind = io::FaultyFileSystem::Operation::Kind;
  // Every case starts in an emptied folder, so that no index or backup from the case before can
  // affect it.
  for (const Case& c : rewrites) {
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directory(dir.path());
    SetUp();
    io::FaultyFileSystem fs;
    auto table = Table::open(path, {OpenMode::Exclusive, false, &fs});
    // Without a tag there would be no index, and R.CDX.new would not be among the staged files.
    table->createTag({"CODE", "CODE", "", false, false});
    fs.recordOperations();
    c.run(*table);
    for (const std::string& name : c.staged) {
      bool synced = false;
      bool renamed = false;
      for (const auto& op : fs.operations()) {
        if (op.path != dir / name) continue;
        if (op.kind == Kind::Rename) {
          renamed = true;
          break;
        }
        // Holds whether the latest operation on this file was a sync, so write, sync, write,
        // rename ends as false. The loop stops at the rename; a sync after it comes too late to
        // count.
        synced = op.kind == Kind::Sync;
      }
      EXPECT_TRUE(renamed) << c.name << ": " << name;
      EXPECT_TRUE(synced) << c.name << ": " << name
                          << " renamed without a sync after its last write";
    }
  }
}

TEST_F(Rewrite, TagsFollowPackZapAndAddField) {
  auto table = openExclusive();
  table->createTag({"CODE", "CODE", "", true, false});
  EXPECT_NE(table->flags() & 0x01, 0);
  auto walk = [&] {
    std::string seen;
    table->setOrder("CODE");
    for (table->goTop(); !table->eof(); table->skip()) seen += table->text("CODE").substr(0, 1);
    return seen;
  };
  EXPECT_EQ(walk(), "654321");
  table->pack();
  // Asked before walk runs, since walk sets the order itself and would hide that pack had lost it.
  EXPECT_EQ(table->order(), "CODE");
  EXPECT_EQ(walk(), "531");
  table->addField({"FLAG", FieldType::Logical});
  EXPECT_EQ(walk(), "531");
  ASSERT_TRUE(table->seek("3"));
  // Packing left codes 1, 3 and 5 as records 1, 2 and 3, so the key has to lead to the new number.
  EXPECT_EQ(table->recno(), 2u);
  table->zap();
  // Zap drops the keys but keeps the tag's definition, and the record added below must reach it.
  EXPECT_EQ(table->tags().size(), 1u);
  EXPECT_EQ(walk(), "");
  table->appendBlank();
  table->replace("CODE", std::string("9"));
  EXPECT_EQ(walk(), "9");
}

TEST_F(Rewrite, NeedsExclusiveUse) {
  auto table = Table::open(path);
  for (auto op : {&Table::pack, &Table::zap}) {
    try {
      ((*table).*op)();
      // Records the failure without leaving the test, so zap is still tried when pack is wrongly
      // accepted.
      ADD_FAILURE();
    } catch (const EngineError& e) {
      EXPECT_EQ(e.number(), static_cast<int>(ErrorNumber::FileInUse));
    }
  }
  EXPECT_THROW(table->addField({"X", FieldType::Logical}), EngineError);
  EXPECT_EQ(table->recordCount(), 6u);
}

// The name differs from CODE only in case, which still counts as the same field. The refusal has
// to come before any backup is made.
TEST_F(Rewrite, AddingAnExistingFieldIsRefused) {
  auto table = openExclusive();
  EXPECT_THROW(table->addField({"code", FieldType::Logical}), EngineError);
  EXPECT_FALSE(std::filesystem::exists(dir / "R.BAK"));
}

// A commit that was cut short after its journal was written is finished at the next open;
// staging files without a journal are an unfinished rewrite and are removed.
TEST_F(Rewrite, OpeningFinishesACommittedRenameSetAndDropsAnUncommittedOne) {
  {
    auto table = openExclusive();
    table->pack();
  }
  const auto packed = fileBytes(path);
  const auto packedMemo = fileBytes(dir / "R.FPT");
  SetUp();  // the unpacked table again
  testing::writeFileBytes(dir / "R.DBF.new", packed);
  testing::writeFileBytes(dir / "R.FPT.new", packedMemo);
  // Holds the heading line alone, with neither the renames nor the closing "end" line that the
  // complete journal further down has.
  testing::writeFileBytes(dir / "R.DBF.journal", {'v', 'o', 'l', 't', 'r', 'e', 'l', 'l', ' ', 'r',
                                                  'e', 'w', 'r', 'i', 't', 'e', ' ', '1', '\n'});
  {
    // A journal cut short: not committed, everything staged goes.
    auto table = Table::open(path);
    EXPECT_EQ(table->recordCount(), 6u);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "R.DBF.new"));
  EXPECT_FALSE(std::filesystem::exists(dir / "R.DBF.journal"));

  testing::writeFileBytes(dir / "R.DBF.new", packed);
  testing::writeFileBytes(dir / "R.FPT.new", packedMemo);
  // From here the memo file is the packed one while the table is still the old one. The journal
  // goes on listing both renames, so opening must take the missing R.FPT.new as already done and
  // carry out the second.
  std::filesystem::rename(dir / "R.FPT.new", dir / "R.FPT");  // the first rename happened
  const std::string journal = "voltrell rewrite 1\nR.FPT.new\tR.FPT\nR.DBF.new\tR.DBF\nend 2\n";
  testing::writeFileBytes(dir / "R.DBF.journal",
                          std::vector<std::uint8_t>(journal.begin(), journal.end()));
  auto table = Table::open(path);
  EXPECT_EQ(codes(*table), "1:memo 1 3:memo 3 5:memo 5 ");
  EXPECT_FALSE(std::filesystem::exists(dir / "R.DBF.journal"));
  EXPECT_EQ(fileBytes(path), packed);
}

}  // namespace
}  // namespace voltrell::engine
