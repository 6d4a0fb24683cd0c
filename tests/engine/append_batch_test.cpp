// Append batches on the foreign table with an autoincrement field, memos and twelve tags: a
// committed batch writes exactly what the same appends write one by one, nothing reaches the
// table, its memo file or its index before the commit although the cursor sees the new records
// and their memos, and a batch that is dropped leaves the files and the autoincrement counter
// as they were.

#include <gtest/gtest.h>

#include "engine/error.h"
#include "engine/table.h"
#include "support/test_support.h"

namespace voltrell::engine {
namespace {

using Values = std::vector<std::pair<std::string, Value>>;

constexpr int kBatch = 60;  // enough to split leaves of several tags

Values row(int i) {
  return {{"NAME", "Batched " + std::to_string(i * 7 % kBatch)},
          {"EDATE", Date::fromJulianDay(2460000 + i)},
          {"NOTES", std::string(static_cast<std::size_t>(i % 5) * 40, 'n')}};
}

class AppendBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engineSettings().today = [] { return *Date::fromYmd(2025, 6, 1); };
  }
  void TearDown() override { engineSettings() = {}; }

  static std::unique_ptr<Table> openExclusive(const std::filesystem::path& file) {
    return Table::open(file, {OpenMode::Exclusive});
  }
  static std::vector<std::uint8_t> bytes(const std::filesystem::path& file) {
    return testing::fileBytes(file);
  }
  // The table, memo and index files of the copy under test.
  std::vector<std::vector<std::uint8_t>> edgeFiles() const {
    return {bytes(path), bytes(dir / "edge.fpt"), bytes(dir / "edge.cdx")};
  }

  testing::TempDir dir, oneByOne;
  std::filesystem::path path = testing::copyForeignTable("edge", dir.path());
};

TEST_F(AppendBatchTest, WritesWhatTheAppendsWriteOneByOneAndNothingBeforeTheCommit) {
  const auto expectedPath = testing::copyForeignTable("edge", oneByOne.path());
  {
    auto expected = openExclusive(expectedPath);
    for (int i = 0; i < kBatch; ++i) expected->append(row(i));
  }
  const auto before = edgeFiles();
  auto table = openExclusive(path);
  table->setOrder("NAME");
  {
    AppendBatch batch(*table);
    for (int i = 0; i < kBatch; ++i) table->append(row(i));
    EXPECT_EQ(edgeFiles(), before);
    // The cursor, seek and the tag orders see the batch.
    EXPECT_EQ(table->recordCount(), 600u + kBatch);
    EXPECT_EQ(table->get("ID"), Value(std::int64_t{600 + kBatch}));
    EXPECT_TRUE(table->seek("Batched 13"));
    EXPECT_EQ(table->recno(), 600u + 20);  // row 19: 19 * 7 % 60 == 13
    EXPECT_EQ(table->text("NOTES"), std::string(160, 'n'));
    std::uint32_t inTagOrder = 0;
    for (table->goTop(); !table->eof(); table->skip()) ++inTagOrder;
    EXPECT_EQ(inTagOrder, table->recordCount());
    batch.commit();
  }
  table.reset();
  EXPECT_EQ(bytes(path), bytes(expectedPath));
  EXPECT_EQ(bytes(dir / "edge.fpt"), bytes(oneByOne / "edge.fpt"));
  EXPECT_EQ(bytes(dir / "edge.cdx"), bytes(oneByOne / "edge.cdx"));
}

// Record numbers passing 255 widen the leaf entries of later pages while the batch still
// holds leaves filled for the narrower ones: each page must come out as the appends one by
// one write it.
TEST_F(AppendBatchTest, RecordNumbersGrowingPastAWidthWriteWhatOneByOneWrites) {
  auto make = [](const std::filesystem::path& file) {
    auto table =
        Table::create(file, {{"CODE", FieldType::Character, 10}});  // 8-bit records up to 255
    for (int i = 0; i < 200; ++i) table->append({{"CODE", "C" + std::to_string(i * 37 % 200)}});
    table->createTag({"CODE", "CODE", "", false, false});
    table->createTag({"DOWN", "CODE", "", true, false});
  };
  const auto batched = dir / "W.dbf";
  const auto expected = oneByOne / "W.dbf";
  make(batched);
  make(expected);
  // Records 201..255 land between the keys there are; the later ones all go to the end.
  auto code = [](int recno) {
    return Values{{"CODE", recno <= 255 ? "C" + std::to_string(recno * 53 % 200) + "x"
                                        : "Z" + std::to_string(recno)}};
  };
  {
    auto table = openExclusive(expected);
    for (int recno = 201; recno <= 400; ++recno) table->append(code(recno));
  }
  {
    auto table = openExclusive(batched);
    AppendBatch batch(*table);
    for (int recno = 201; recno <= 400; ++recno) table->append(code(recno));
    batch.commit();
  }
  EXPECT_EQ(bytes(dir / "W.cdx"), bytes(oneByOne / "W.cdx"));
  auto check = Table::open(batched, {OpenMode::Shared, true});
  EXPECT_EQ(testing::indexProblems(*check, dir / "W.cdx"), std::vector<std::string>{});
}

TEST_F(AppendBatchTest, ADroppedBatchLeavesTheTableItsIndexAndItsCounterAsBefore) {
  const auto before = edgeFiles();
  auto table = openExclusive(path);
  table->setOrder("NAME");
  {
    AppendBatch batch(*table);
    for (int i = 0; i < kBatch; ++i) table->append(row(i));
  }
  EXPECT_TRUE(table->eof());
  EXPECT_EQ(table->recordCount(), 600u);
  EXPECT_FALSE(table->seek("Batched"));
  table.reset();
  EXPECT_EQ(edgeFiles(), before);
  table = openExclusive(path);
  table->append({});
  EXPECT_EQ(table->get("ID"), Value(std::int64_t{601}));
  table.reset();
  auto check = Table::open(path, {OpenMode::Shared, true});
  EXPECT_EQ(testing::indexProblems(*check, dir / "edge.cdx"), std::vector<std::string>{});
}

TEST_F(AppendBatchTest, IsRefusedInSharedUseAndRefusesOtherWritesWhileOpen) {
  {
    auto shared = Table::open(path);
    EXPECT_THROW(AppendBatch{*shared}, EngineError);
  }
  auto table = openExclusive(path);
  auto batch = std::make_unique<AppendBatch>(*table);
  table->append(row(1));
  const std::vector<std::function<void()>> refused = {
      [&] { table->replace("NAME", std::string("x")); },
      [&] { table->deleteRecord(); },
      [&] { table->pack(); },
      [&] {
        table->createTag({"NEWTAG", "NAME", "", false, false});
      },
      [&] { AppendBatch again(*table); },
      // A value that does not fit is refused before it changes anything.
      [&] {
        table->append({{"NAME", std::string(61, 'x')}});
      },
  };
  for (const auto& write : refused) EXPECT_THROW(write(), EngineError);
  table->append(row(2));
  batch->commit();
  EXPECT_THROW(batch->commit(), EngineError);
  batch.reset();
  EXPECT_EQ(table->recordCount(), 602u);
  table.reset();
  auto check = Table::open(path, {OpenMode::Shared, true});
  EXPECT_EQ(testing::indexProblems(*check, dir / "edge.cdx"), std::vector<std::string>{});
}

}  // namespace
}  // namespace voltrell::engine
