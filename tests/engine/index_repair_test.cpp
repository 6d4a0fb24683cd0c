// A table whose structural index is too damaged to open (cut short, directory or a tag header
// unreadable, missing): the ordinary opening refuses it with IndexCorrupt or FileNotFound; an
// opening for repair gets the table without tags, and reindex writes the index afresh from the
// tag definitions that can still be read, naming those that cannot.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "engine/error.h"
#include "engine/table.h"
#include "support/test_support.h"

namespace voltrell::engine {
namespace {

// Layout of the index written below (tags created in turn on a table of one leaf each):
// directory leaf 0x400, tag headers at 0x600, 0xC00 and 0x1200.
constexpr std::uint32_t kSecondTagHeader = 0xC00;

void putLe32(const std::filesystem::path& path, std::uint32_t at, std::uint32_t value) {
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(at);
  const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8),
                         static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
  out.write(bytes, 4);
}

struct Damage {
  const char* name;
  std::function<void(const std::filesystem::path&)> apply;
  std::vector<std::string> kept;  // tags rebuilt; empty: nothing to rebuild from
  std::string lost;               // what the error of reindex names
};

std::vector<Damage> damages() {
  return {
      {"CutInsideTheSecondTagHeader",
       [](const auto& cdx) { std::filesystem::resize_file(cdx, kSecondTagHeader + 100); },
       {"CODE"},
       "tag NOTED, tag REVERSE"},
      {"SecondTagHeaderKeyLengthZero",
       [](const auto& cdx) { putLe32(cdx, kSecondTagHeader + 12, 0); },
       {"CODE", "REVERSE"},
       "tag NOTED"},
      {"DirectoryRootPastTheEnd",
       [](const auto& cdx) { putLe32(cdx, 0, 0x100000); },
       {},
       "the tag directory"},
      {"CutInsideTheDirectory",
       [](const auto& cdx) { std::filesystem::resize_file(cdx, 0x500); },
       {},
       "the tag directory"},
      {"Missing", [](const auto& cdx) { std::filesystem::remove(cdx); }, {}, "the index file"},
  };
}

class IndexRepair : public ::testing::TestWithParam<Damage> {
 protected:
  void SetUp() override {
    auto table = Table::create(path, {{"CODE", FieldType::Character, 8}});
    for (int i = 1; i <= 60; ++i) {
      table->appendBlank();
      table->replace("CODE", "K" + std::to_string(i * 37 % 60));
      if (i % 7 == 0) table->deleteRecord();
    }
    table->createTag({"CODE", "CODE", "", false, false});
    table->createTag({"NOTED", "CODE", "!DELETED()", false, false});
    table->createTag({"REVERSE", "CODE", "", true, false});
  }

  // Each tag's records in its order, checked to be complete and sorted.
  static std::vector<std::string> walkTags(Table& table) {
    std::vector<std::string> names;
    for (const TagInfo& tag : table.tags()) {
      names.push_back(tag.name);
      table.setOrder(tag.name);
      std::vector<std::string> keys;
      for (table.goTop(); !table.eof(); table.skip()) {
        keys.push_back(table.text("CODE"));
        if (keys.size() > table.recordCount()) break;
      }
      std::vector<std::string> sorted = keys;
      std::sort(sorted.begin(), sorted.end());
      if (tag.descending) std::reverse(sorted.begin(), sorted.end());
      EXPECT_EQ(keys, sorted) << tag.name;
      EXPECT_EQ(keys.size(), tag.forClause.empty() ? 60u : 52u) << tag.name;
    }
    return names;
  }

  testing::TempDir dir;
  std::filesystem::path path = dir / "R.dbf";
  std::filesystem::path cdx = dir / "R.cdx";
};

TEST_P(IndexRepair, ReindexRebuildsTheReadableTagsAndNamesTheLostOnes) {
  const Damage& damage = GetParam();
  damage.apply(cdx);
  try {
    Table::open(path, {OpenMode::Exclusive});
    ADD_FAILURE() << "a damaged index opened";
  } catch (const EngineError& e) {
    EXPECT_TRUE(e.number() == static_cast<int>(ErrorNumber::IndexCorrupt) ||
                e.number() == static_cast<int>(ErrorNumber::FileNotFound))
        << e.what();
  }

  OpenOptions repair;
  repair.mode = OpenMode::Exclusive;
  repair.repairIndex = true;
  {
    auto table = Table::open(path, repair);
    EXPECT_TRUE(table->tags().empty());
    EXPECT_EQ(table->recordCount(), 60u);
    try {
      table->reindex();
      ADD_FAILURE() << "reindex lost " << damage.lost << " without an error";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.number(), static_cast<int>(ErrorNumber::IndexCorrupt));
      EXPECT_NE(e.message().find(damage.lost), std::string::npos) << e.what();
    }
  }
  if (damage.kept.empty()) {
    EXPECT_THROW(Table::open(path, {OpenMode::Exclusive}), EngineError);
    return;
  }
  auto table = Table::open(path, {OpenMode::Exclusive});
  EXPECT_EQ(walkTags(*table), damage.kept);
}

INSTANTIATE_TEST_SUITE_P(Damages, IndexRepair, ::testing::ValuesIn(damages()),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(IndexRepair, HealthyOrTreeDamagedIndexOpensForRepairAsUsualAndReindexRebuildsEveryTag) {
  OpenOptions repair;
  repair.mode = OpenMode::Exclusive;
  repair.repairIndex = true;
  {
    auto table = Table::open(path, repair);
    EXPECT_EQ(walkTags(*table), (std::vector<std::string>{"CODE", "NOTED", "REVERSE"}));
  }
  putLe32(cdx, 0x600, 0x100000);  // the first tag's root points past the end
  {
    auto table = Table::open(path, repair);
    ASSERT_EQ(table->tags().size(), 3u);
    table->reindex();
  }
  auto table = Table::open(path, {OpenMode::Exclusive});
  EXPECT_EQ(walkTags(*table), (std::vector<std::string>{"CODE", "NOTED", "REVERSE"}));
}

}  // namespace
}  // namespace voltrell::engine
