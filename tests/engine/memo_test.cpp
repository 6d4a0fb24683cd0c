// Memo values in the .FPT: every changed value goes to fresh blocks at next-free, so that the
// record never points at a memo half rewritten; an unchanged value keeps its blocks, an empty
// one is a zero pointer; any byte value kept.

#include <gtest/gtest.h>

#include "engine/error.h"
#include "engine/io/byte_order.h"
#include "engine/io/faulty_file_system.h"
#include "engine/table.h"
#include "support/test_support.h"

namespace voltrell::engine {
namespace {

std::uint32_t pointer(Table& table) {
  const Field& f = table.field("NOTES");
  return io::getLe(table.record().bytes, f.offset, 4);
}

std::uint32_t nextFree(const std::filesystem::path& memo) {
  return io::getBe(testing::fileBytes(memo), 0, 4);
}

struct MemoStep {
  std::size_t length;
  std::uint32_t block;     // pointer in the record afterwards
  std::uint32_t nextFree;  // memo header afterwards
};

class MemoRewrite : public ::testing::Test {
 protected:
  void SetUp() override {
    Table::create(dir / "M.DBF", {{"NOTES", FieldType::Memo}, {"OTHER", FieldType::Memo}})
        ->appendBlank();
    table = Table::open(dir / "M.DBF");  // shared: the memo header is written with every value
  }
  testing::TempDir dir;
  std::unique_ptr<Table> table;
};

TEST_F(MemoRewrite, AChangedValueMovesToFreshBlocksAndAnUnchangedOneStays) {
  const std::vector<MemoStep> steps = {
      {10, 8, 9},     // 18 bytes: one block
      {56, 9, 10},    // 64 bytes: would fit the old block, yet goes to a fresh one
      {57, 10, 12},   // 65 bytes: two blocks
      {57, 10, 12},   // the same value again: nothing written
      {10, 12, 13},   // shorter: fresh too, the file never shrinks
      {300, 13, 18},  // five blocks
      {0, 0, 18},     // empty: pointer 0, blocks left dead
      {1, 18, 19},
  };
  for (const MemoStep& step : steps) {
    const std::string value(step.length, static_cast<char>('a' + step.length % 26));
    table->replace("NOTES", value);
    EXPECT_EQ(pointer(*table), step.block) << step.length;
    EXPECT_EQ(nextFree(dir / "M.FPT"), step.nextFree) << step.length;
    EXPECT_EQ(table->text("NOTES"), value);
  }
  auto reopened = (table.reset(), Table::open(dir / "M.DBF"));
  EXPECT_EQ(reopened->text("NOTES"), "b");
}

TEST_F(MemoRewrite, AValueOfTheSameLengthIsComparedByteForByte) {
  table->replace("NOTES", std::string("first value"));
  ASSERT_EQ(pointer(*table), 8u);
  table->replace("NOTES", std::string("first valuE"));
  EXPECT_EQ(pointer(*table), 9u);
  EXPECT_EQ(table->text("NOTES"), "first valuE");
}

TEST_F(MemoRewrite, AnotherRecordsBlocksAreNeverOverwritten) {
  table->replace({{"NOTES", std::string(10, 'n')}, {"OTHER", std::string(10, 'o')}});
  table->replace("NOTES", std::string(200, 'N'));
  EXPECT_EQ(table->text("OTHER"), std::string(10, 'o'));
  EXPECT_EQ(table->text("NOTES"), std::string(200, 'N'));
}

TEST_F(MemoRewrite, KeepsEveryByteValue) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  table->replace("NOTES", all + all);
  auto reopened = (table.reset(), Table::open(dir / "M.DBF"));
  EXPECT_EQ(reopened->text("NOTES"), all + all);
}

TEST_F(MemoRewrite, ExclusiveUseWritesNextFreeByCloseAndAKilledWriterLosesNoBlock) {
  table.reset();
  table = Table::open(dir / "M.DBF", {OpenMode::Exclusive});
  table->replace("NOTES", std::string(100, 'x'));  // blocks 8 and 9
  EXPECT_EQ(nextFree(dir / "M.FPT"), 8u) << "not written yet";
  // As after a kill: the header still says 8 while blocks 8 and 9 hold the memo.
  std::filesystem::copy_file(dir / "M.FPT", dir / "KILLED.FPT");
  table.reset();
  EXPECT_EQ(nextFree(dir / "M.FPT"), 10u);
  std::filesystem::copy_file(dir / "KILLED.FPT", dir / "M.FPT",
                             std::filesystem::copy_options::overwrite_existing);
  table.reset();
  table = Table::open(dir / "M.DBF");
  table->replace("OTHER", std::string(10, 'o'));
  EXPECT_EQ(table->text("NOTES"), std::string(100, 'x'));
  EXPECT_EQ(nextFree(dir / "M.FPT"), 11u);
}

// A memo write that fails in exclusive use, after another one was kept in memory only, must
// leave next-free where it was: closing the table writes it to the header.
TEST_F(MemoRewrite, AFailedWriteInExclusiveUseKeepsNextFree) {
  table.reset();
  io::FaultyFileSystem fs;
  table = Table::open(dir / "M.DBF", {OpenMode::Exclusive, false, &fs});
  table->replace("NOTES", std::string(100, 'x'));  // blocks 8 and 9, next-free 10 in memory
  fs.arm(io::Fault::FailWrite, 0, false, ".FPT");
  EXPECT_THROW(table->replace("OTHER", std::string(100, 'o')), EngineError);
  fs.disarm();
  table.reset();
  EXPECT_EQ(nextFree(dir / "M.FPT"), 10u);
  table = Table::open(dir / "M.DBF");
  EXPECT_EQ(table->text("NOTES"), std::string(100, 'x'));
  table->replace("OTHER", std::string(10, 'o'));
  EXPECT_EQ(io::getLe(table->record().bytes, table->field("OTHER").offset, 4), 10u);
  EXPECT_EQ(nextFree(dir / "M.FPT"), 11u);
}

// A memo rewritten while the handle holds the stretch of the file from it on (the memos of
// later records read with it): the same handle reads the new text, and so does a pack.
TEST_F(MemoRewrite, ARewriteIsReadBackOnTheSameHandleAndKeptByAPack) {
  // Five blocks each: the memos after the first one fill more than a first read of it.
  auto memo = [](int record, char letter) {
    return "record " + std::to_string(record) + std::string(290, letter);
  };
  table->replace("NOTES", memo(1, 'a'));
  for (int record = 2; record <= 4; ++record) {
    table->appendBlank();
    table->replace("NOTES", memo(record, 'a'));
  }
  table = (table.reset(), Table::open(dir / "M.DBF", {OpenMode::Exclusive}));
  for (table->goTop(); !table->eof(); table->skip())
    ASSERT_EQ(table->text("NOTES"), memo(static_cast<int>(table->recno()), 'a'));
  table->go(1);
  ASSERT_EQ(table->text("NOTES"), memo(1, 'a'));
  table->replace("NOTES", memo(1, 'b'));  // same length: fits its blocks
  EXPECT_EQ(table->text("NOTES"), memo(1, 'b'));
  table->go(2);
  EXPECT_EQ(table->text("NOTES"), memo(2, 'a'));
  table->pack();
  table = (table.reset(), Table::open(dir / "M.DBF"));
  for (table->goTop(); !table->eof(); table->skip()) {
    const int record = static_cast<int>(table->recno());
    EXPECT_EQ(table->text("NOTES"), memo(record, record == 1 ? 'b' : 'a')) << "record " << record;
  }
}

TEST_F(MemoRewrite, PackCompactsTheMemoFile) {
  table->replace("NOTES", std::string(10, 'x'));
  for (std::size_t n : {100u, 300u, 700u})
    table->replace("NOTES", std::string(n, 'g'));  // dead space
  table->appendBlank();
  table->replace({{"NOTES", std::string("deleted")}, {"OTHER", std::string("gone")}});
  table->deleteRecord();
  table->appendBlank();
  table->replace("OTHER", std::string(70, 'k'));
  table = (table.reset(), Table::open(dir / "M.DBF", {OpenMode::Exclusive}));
  table->pack();

  ASSERT_EQ(table->recordCount(), 2u);
  table->go(1);
  EXPECT_EQ(table->text("NOTES"), std::string(700, 'g'));
  EXPECT_EQ(pointer(*table), 8u);
  table->go(2);
  EXPECT_EQ(table->text("OTHER"), std::string(70, 'k'));
  // 708 bytes take 12 blocks (8..19), 78 bytes two more (20..21).
  table.reset();
  EXPECT_EQ(nextFree(dir / "M.FPT"), 22u);
  EXPECT_EQ(testing::fileBytes(dir / "M.FPT").size(), 22u * 64);
}

}  // namespace
}  // namespace voltrell::engine
