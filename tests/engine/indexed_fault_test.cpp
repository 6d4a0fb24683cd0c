// Write failures injected into a table with tags, at every step of each write and in the
// table or its index file alone: the write reports an error and the table, its memo and
// every tag read as before it (records, tag orders and a clean index check).

#include <gtest/gtest.h>

#include <functional>

#include "engine/error.h"
#include "engine/io/faulty_file_system.h"
#include "engine/table.h"
#include "engine/table_index.h"
#include "support/test_support.h"

namespace voltrell::engine {
namespace {

using io::Fault;
using io::FaultyFileSystem;

// Records in record order and in each tag's order, and what the index checker finds.
std::string state(const std::filesystem::path& path) {
  auto table = Table::open(path, {OpenMode::Shared, true});
  std::string text;
  for (const std::string order : {"", "CODE", "NOTED"}) {
    table->setOrder(order);
    text += order + ":";
    std::uint32_t steps = 0;
    for (table->goTop(); !table->eof(); table->skip()) {
      if (++steps > table->recordCount()) {
        text += "walk does not end";
        break;
      }
      text += std::to_string(table->recno()) + (table->deleted() ? "* " : " ");
      if (order.empty())
        text += table->text("CODE") + "/" + std::to_string(table->text("NOTES").size()) + " ";
    }
    text += "\n";
  }
  for (const std::string& problem : testing::indexProblems(*table, path.parent_path() / "I.cdx")) {
    text += problem + "\n";
  }
  return text;
}

struct Write {
  const char* name;
  std::function<void(Table&)> run;
  OpenMode mode = OpenMode::Shared;
};

class IndexedFault : public ::testing::TestWithParam<std::tuple<Write, Fault, const char*>> {
 protected:
  void SetUp() override {
    auto table =
        Table::create(path, {{"CODE", FieldType::Character, 8}, {"NOTES", FieldType::Memo}});
    // Enough keys for a tree of two levels, so that writes split and merge pages.
    for (int i = 1; i <= 120; ++i) {
      table->appendBlank();
      table->replace(
          {{"CODE", "K" + std::to_string(i * 37 % 120)}, {"NOTES", std::string(i % 9, 'n')}});
    }
    table->createTag({"CODE", "CODE", "", false, false});
    table->createTag({"NOTED", "CODE", "!DELETED()", true, false});
  }

  testing::TempDir dir;
  std::filesystem::path path = dir / "I.dbf";
};

TEST_P(IndexedFault, LeavesRecordsAndTagsAsBefore) {
  const auto& [write, fault, onlyIn] = GetParam();
  std::vector<std::pair<std::filesystem::path, std::vector<std::uint8_t>>> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    files.emplace_back(entry.path(), testing::fileBytes(entry.path()));
  const std::string before = state(path);
  ASSERT_EQ(before.find("tag "), std::string::npos) << before;

  int failures = 0;
  for (int step = 0; step < 100; ++step) {
    for (const auto& [file, bytes] : files) testing::writeFileBytes(file, bytes);
    FaultyFileSystem fs;
    auto table = Table::open(path, {write.mode, false, &fs});
    table->setOrder("CODE");
    fs.arm(fault, step, false, onlyIn);
    try {
      write.run(*table);
    } catch (const EngineError&) {
      ++failures;
      table.reset();
      fs.disarm();
      EXPECT_EQ(state(path), before) << write.name << " failing at step " << step;
      continue;
    }
    table.reset();
    const std::string after = state(path);
    EXPECT_EQ(after.find("tag "), std::string::npos) << after;
    EXPECT_NE(after, before);
    break;
  }
  EXPECT_GT(failures, 0);
}

const Write kWrites[] = {
    {"Append", [](Table& t) { t.appendBlank(); }},
    {"AppendValues",
     [](Table& t) {
       t.append({{"CODE", std::string("K60")}, {"NOTES", std::string(100, 'a')}});
     }},
    {"ReplaceKey",
     [](Table& t) {
       t.go(5);
       t.replace({{"CODE", std::string("A-FIRST")}, {"NOTES", std::string(300, 'g')}});
     }},
    {"Delete",
     [](Table& t) {
       t.go(7);
       t.deleteRecord();
     }},
    {"AppendBatch",
     [](Table& t) {
       AppendBatch batch(t);
       for (int i = 0; i < 40; ++i)
         t.append({{"CODE", "B" + std::to_string(i * 13 % 40)},
                   {"NOTES", std::string(i % 3 * 50, 'b')}});
       batch.commit();
     },
     OpenMode::Exclusive},
};

// Every write with every fault, in any file or in the index only; a full disk only refuses
// writes that grow a file: a delete grows none, and these changes fit the index's pages.
std::vector<std::tuple<Write, Fault, const char*>> cases() {
  std::vector<std::tuple<Write, Fault, const char*>> rows;
  for (const Write& write : kWrites) {
    for (Fault fault : {Fault::FailWrite, Fault::ShortWrite, Fault::DiskFull}) {
      for (const char* onlyIn : {"", ".cdx"}) {
        const bool grows = std::string(write.name) != "Delete" && *onlyIn == '\0';
        if (fault != Fault::DiskFull || grows) rows.emplace_back(write, fault, onlyIn);
      }
    }
  }
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Writes, IndexedFault, ::testing::ValuesIn(cases()), [](const auto& row) {
  return std::string(std::get<0>(row.param).name) + "_" + io::faultName(std::get<1>(row.param)) +
         (std::string(std::get<2>(row.param)).empty() ? "" : "_InIndex");
});

}  // namespace
}  // namespace voltrell::engine
