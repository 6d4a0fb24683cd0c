// A table whose structural index is too damaged to open (cut short, directory or a tag header
// unreadable, missing): the ordinary opening refuses it with IndexCorrupt or FileNotFound; an
// opening for repair gets the table without tags, and reindex writes the index afresh from the
// tag definitions that can still be read, naming those that cannot. Reindex is honest about
// what it rebuilt: key lengths from the expressions, tags it cannot build named, an index the
// header does not mark taken in; it needs the table to itself, as tag changes do.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "engine/dbf/dbf_format.h"
#include "engine/error.h"
#include "engine/table.h"
#include "support/test_support.h"

namespace voltrell::engine {
namespace {

// Layout of the index written below (tags created in turn on a table of one leaf each):
// directory leaf 0x400, tag headers at 0x600, 0xC00 and 0x1200.
constexpr std::uint32_t kSecondTagHeader = 0xC00;

void patch(const std::filesystem::path& path, std::uint32_t at, std::string_view bytes) {
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(at);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void putLe32(const std::filesystem::path& path, std::uint32_t at, std::uint32_t value) {
  const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8),
                         static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
  patch(path, at, std::string_view(bytes, 4));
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

class IndexedTable : public ::testing::Test {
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

  // Each tag's records in its order, checked to be complete and sorted (tags named in `skip`
  // only listed).
  static std::vector<std::string> walkTags(Table& table, const std::string& skip = {}) {
    std::vector<std::string> names;
    for (const TagInfo& tag : table.tags()) {
      names.push_back(tag.name);
      if (tag.name == skip) continue;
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

class IndexRepair : public IndexedTable, public ::testing::WithParamInterface<Damage> {};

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

// A tag build that fails on a table opened for repair leaves the damaged file, so that reindex
// still rebuilds the tags it can read.
TEST_F(IndexRepair, AFailedFirstTagBuildKeepsTheDamagedIndexForReindex) {
  putLe32(cdx, kSecondTagHeader + 12, 0);
  const auto damaged = testing::fileBytes(cdx);
  OpenOptions repair;
  repair.mode = OpenMode::Exclusive;
  repair.repairIndex = true;
  {
    auto table = Table::open(path, repair);
    EXPECT_THROW(table->createTags({{"FIRST", "LEFT(CODE,1)", ""}, {"BAD", "NOSUCHFIELD", ""}}),
                 EngineError);
    EXPECT_TRUE(table->tags().empty());
    EXPECT_EQ(testing::fileBytes(cdx), damaged);
    EXPECT_THROW(table->reindex(), EngineError);  // names NOTED, which it cannot read
  }
  auto table = Table::open(path, {OpenMode::Exclusive});
  EXPECT_EQ(walkTags(*table), (std::vector<std::string>{"CODE", "REVERSE"}));
}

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

// Defects of a readable index that only reindex mends, each seen by the checker first.
struct Defect {
  const char* name;
  std::function<void(const std::filesystem::path& dbf, const std::filesystem::path& cdx)> apply;
  std::string found;       // what the checker reports before the reindex ("": no tags open)
  std::string unbuilt;     // what the error of reindex names; "": it succeeds
  std::string keyLengths;  // of the tags afterwards
};

std::vector<Defect> defects() {
  return {
      {"StaleKeyLengthInAHeader",
       [](const auto&, const auto& cdx) { patch(cdx, kSecondTagHeader + 12, "\x06"); },
       "tag NOTED: its header gives keys of 6 bytes, its expression keys of 8", "", "8 8 8"},
      {"ExpressionNamesAFieldTheTableLacks",
       [](const auto&, const auto& cdx) { patch(cdx, kSecondTagHeader + 512, "GONE"); },
       "tag NOTED: cannot be checked", "tag NOTED (", "8 8 8"},
      {"IndexFlagCleared",
       [](const auto& dbf, const auto&) { patch(dbf, dbf::kOffFlags, std::string(1, '\0')); }, "",
       "", "8 8 8"},
  };
}

class HonestReindex : public IndexedTable, public ::testing::WithParamInterface<Defect> {};

TEST_P(HonestReindex, RebuildsWhatItCanAndNamesWhatItCannot) {
  const Defect& defect = GetParam();
  defect.apply(path, cdx);
  {
    auto table = Table::open(path, {OpenMode::Exclusive});
    if (defect.found.empty()) {
      EXPECT_TRUE(table->tags().empty());
    } else {
      const auto problems = testing::indexProblems(*table, cdx);
      ASSERT_FALSE(problems.empty());
      EXPECT_NE(problems.front().find(defect.found), std::string::npos) << problems.front();
    }
    table->setOrder(defect.found.empty() ? "" : "CODE");
    try {
      table->reindex();
      EXPECT_TRUE(defect.unbuilt.empty()) << "reindex reported success";
    } catch (const EngineError& e) {
      EXPECT_FALSE(defect.unbuilt.empty()) << e.what();
      EXPECT_EQ(e.number(), static_cast<int>(ErrorNumber::BadExpression)) << e.what();
      EXPECT_NE(e.message().find(defect.unbuilt), std::string::npos) << e.what();
      EXPECT_NE(e.message().find("GONE"), std::string::npos) << e.what();
    }
    EXPECT_EQ(table->order(), defect.found.empty() ? "" : "CODE");
  }
  auto table = Table::open(path, {OpenMode::Exclusive});
  EXPECT_TRUE(table->flags() & dbf::kFlagCdx);
  std::string lengths;
  for (const TagInfo& tag : table->tags())
    lengths += (lengths.empty() ? "" : " ") + std::to_string(tag.keyLength);
  EXPECT_EQ(lengths, defect.keyLengths);
  if (defect.unbuilt.empty()) {
    EXPECT_EQ(walkTags(*table), (std::vector<std::string>{"CODE", "NOTED", "REVERSE"}));
    EXPECT_EQ(testing::indexProblems(*table, cdx), std::vector<std::string>{});
  } else {
    // The tag that cannot be built keeps its definition; the others are whole.
    EXPECT_EQ(walkTags(*table, "NOTED"), (std::vector<std::string>{"CODE", "NOTED", "REVERSE"}));
  }
}

INSTANTIATE_TEST_SUITE_P(Defects, HonestReindex, ::testing::ValuesIn(defects()),
                         [](const auto& row) { return std::string(row.param.name); });

// Replacing the index file by rename would leave other users on the old one: every change that
// rewrites it needs the table to itself.
TEST_F(IndexedTable, TagChangesAndReindexNeedExclusiveUse) {
  auto table = Table::open(path, {OpenMode::Shared});
  const auto before = testing::fileBytes(cdx);
  for (const auto& change :
       std::vector<std::function<void()>>{[&] { table->reindex(); },
                                          [&] {
                                            table->createTag({"NEW", "CODE", "", false, false});
                                          },
                                          [&] { table->deleteTag("CODE"); }}) {
    try {
      change();
      ADD_FAILURE() << "changed the index in shared use";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.number(), static_cast<int>(ErrorNumber::FileInUse)) << e.what();
    }
  }
  EXPECT_EQ(testing::fileBytes(cdx), before);
}

}  // namespace
}  // namespace voltrell::engine
