// Failures injected at every step of reindex and of creating, replacing and deleting tags
// (failed, short and out-of-space writes, a disk that stays full, failed flushes and renames):
// the change reports an error, and the table opens with its old tags agreeing with its records
// and no file added or left behind (a failed flush of the folder after the rename: the new
// tags). Without a fault the change is made.

#include <gtest/gtest.h>

#include <functional>

#include "engine/error.h"
#include "engine/io/faulty_file_system.h"
#include "engine/table.h"
#include "support/test_support.h"

namespace voltrell::engine {
namespace {

using io::Fault;
using io::FaultyFileSystem;

// The files of the folder, each tag's definition and records in its order, and what the
// index checker finds.
std::string state(const std::filesystem::path& path) {
  std::string text;
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
    text += entry.path().filename().string() + " ";
  auto table = Table::open(path, {OpenMode::Shared, true});
  for (const TagInfo& tag : table->tags()) {
    text += "\n" + tag.name + " " + tag.expression + " FOR " + tag.forClause +
            (tag.descending ? " DESC " : " ") + std::to_string(tag.keyLength) + ":";
    table->setOrder(tag.name);
    std::uint32_t steps = 0;
    for (table->goTop(); !table->eof() && ++steps <= table->recordCount(); table->skip())
      text += " " + std::to_string(table->recno());
  }
  if (!table->tags().empty())
    for (const std::string& problem : testing::indexProblems(*table, path.parent_path() / "T.cdx"))
      text += "\n" + problem;
  return text;
}

struct Change {
  const char* name;
  std::function<void(Table&)> run;
  bool indexed = true;  // the table has tags before the change
};

struct FaultCase {
  Change change;
  Fault fault;
  bool sticky;
  friend void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.change.name << " " << io::faultName(c.fault) << (c.sticky ? " sticky" : "");
  }
};

class TagFault : public ::testing::TestWithParam<FaultCase> {
 protected:
  void SetUp() override {
    auto table =
        Table::create(path, {{"CODE", FieldType::Character, 8}, {"NOTES", FieldType::Memo}});
    // Enough keys for trees of two levels.
    for (int i = 1; i <= 120; ++i) {
      table->append(
          {{"CODE", "K" + std::to_string(i * 37 % 120)}, {"NOTES", std::string(i % 9, 'n')}});
      if (i % 11 == 0) table->deleteRecord();
    }
    if (!GetParam().change.indexed) return;
    table->createTag({"CODE", "CODE", "", false, false});
    table->createTag({"NOTED", "CODE", "!DELETED()", true, false});
  }

  testing::TempDir dir;
  std::filesystem::path path = dir / "T.dbf";
};

TEST_P(TagFault, LeavesTheOldTagsAgreeingWithTheRecords) {
  const FaultCase& c = GetParam();
  std::vector<std::pair<std::filesystem::path, std::vector<std::uint8_t>>> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    files.emplace_back(entry.path(), testing::fileBytes(entry.path()));
  const std::string before = state(path);
  ASSERT_EQ(before.find("\ntag "), std::string::npos) << before;
  std::string after;
  {
    auto table = Table::open(path, {OpenMode::Exclusive});
    c.change.run(*table);
  }
  after = state(path);
  ASSERT_EQ(after.find("\ntag "), std::string::npos) << after;

  auto restore = [&] {
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      std::filesystem::remove(entry.path());
    for (const auto& [file, bytes] : files) testing::writeFileBytes(file, bytes);
  };
  int failures = 0;
  for (int step = 0; step < 300; ++step) {
    restore();
    FaultyFileSystem fs;
    auto table = Table::open(path, {OpenMode::Exclusive, false, &fs});
    if (c.change.indexed) table->setOrder("NOTED");
    fs.arm(c.fault, step, c.sticky);
    try {
      c.change.run(*table);
    } catch (const EngineError& e) {
      ++failures;
      EXPECT_FALSE(std::string(e.what()).empty());
      table.reset();
      fs.disarm();
      const std::string now = state(path);
      EXPECT_TRUE(now == before || (c.fault == Fault::FailSync && now == after))
          << c.change.name << " failing at step " << step << ": " << e.what() << "\n"
          << now;
      continue;
    }
    EXPECT_EQ(fs.fired(), 0) << "a fault fired but the change reported success at step " << step;
    if (c.change.indexed) {
      EXPECT_EQ(table->order(), c.change.name == std::string("DeleteNoted") ? "" : "NOTED");
    }
    table.reset();
    EXPECT_EQ(state(path), after);
    break;
  }
  EXPECT_GT(failures, 0) << "the change was never hit";
}

const Change kChanges[] = {
    {"Reindex", [](Table& t) { t.reindex(); }},
    {"CreateTag",
     [](Table& t) {
       t.createTag({"SHORT", "LEFT(CODE,2)", "", false, true});
     }},
    {"ReplaceTag",
     [](Table& t) {
       t.createTag({"CODE", "UPPER(CODE)", "", true, false});
     }},
    {"DeleteNoted", [](Table& t) { t.deleteTag("NOTED"); }},
    {"FirstTag",
     [](Table& t) {
       t.createTag({"CODE", "CODE", "!DELETED()", false, false});
     },
     false},
};

std::vector<FaultCase> cases() {
  std::vector<FaultCase> rows;
  for (const Change& change : kChanges) {
    for (Fault fault :
         {Fault::FailWrite, Fault::ShortWrite, Fault::DiskFull, Fault::FailSync, Fault::FailRename})
      rows.push_back({change, fault, false});
    rows.push_back({change, Fault::DiskFull, true});
  }
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Changes, TagFault, ::testing::ValuesIn(cases()), [](const auto& row) {
  return std::string(row.param.change.name) + "_" + io::faultName(row.param.fault) +
         (row.param.sticky ? "_Sticky" : "");
});

}  // namespace
}  // namespace voltrell::engine
