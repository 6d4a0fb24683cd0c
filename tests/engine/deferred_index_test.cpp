// In exclusive use the index pages of appends and replaces stay in memory until the table
// closes (or they gather, or the index is copied). The table is read through them meanwhile,
// and when they cannot be written at closing the in-flight mark stays, so that the next
// opening rebuilds the tags from the records.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/io/faulty_file_system.h"
#include "engine/table.h"
#include "support/test_support.h"

namespace voltrell::engine {
namespace {

std::unique_ptr<Table> indexedTable(const std::filesystem::path& path, FileSystem* fs) {
  Table::create(path, {{"NAME", FieldType::Character, 10}, {"CODE", FieldType::Numeric, 6}});
  OpenOptions options;
  options.mode = OpenMode::Exclusive;
  options.fileSystem = fs;
  auto table = Table::open(path, options);
  TagSpec byName;
  byName.name = "NAME";
  byName.expression = "NAME";
  TagSpec byCode;
  byCode.name = "CODE";
  byCode.expression = "CODE";
  byCode.descending = true;
  table->createTags({byName, byCode});
  return table;
}

std::vector<std::uint32_t> inOrder(Table& table, const char* tag) {
  table.setOrder(tag);
  std::vector<std::uint32_t> out;
  for (table.goTop(); !table.eof(); table.skip()) out.push_back(table.recno());
  return out;
}

TEST(DeferredIndex, PagesThatCannotBeWrittenAtClosingAreRebuiltByTheNextOpening) {
  testing::TempDir dir;
  const auto path = dir / "t.dbf";
  io::FaultyFileSystem failing;
  auto table = indexedTable(path, &failing);
  const int kRecords = 400;
  for (int i = 0; i < kRecords; ++i)
    table->append({{"NAME", std::string("n") + std::to_string((i * 37) % 1000)},
                   {"CODE", static_cast<double>(i % 50)}});
  table->go(7);
  table->replace("NAME", Value{std::string("a first")});
  const auto byName = inOrder(*table, "NAME");
  const auto byCode = inOrder(*table, "CODE");
  ASSERT_EQ(byName.size(), static_cast<std::size_t>(kRecords));
  EXPECT_EQ(byName.front(), 7u);

  // Closing fails to write the index pages; the mark's own clearing would get through.
  failing.arm(io::Fault::FailWrite, 0, false, ".cdx");
  table.reset();
  failing.disarm();

  table = Table::open(path);
  EXPECT_NE(table->repairNotice(), "");
  EXPECT_EQ(inOrder(*table, "NAME"), byName);
  EXPECT_EQ(inOrder(*table, "CODE"), byCode);
  EXPECT_EQ(testing::indexProblems(*table, dir / "t.cdx"), std::vector<std::string>());
}

}  // namespace
}  // namespace voltrell::engine
