// Copies of the tables written by another xBase engine, changed through the table (appends,
// replaces of every field, deletes and recalls) and opened again: every tag agrees with
// the records and the cursor visits each tag in the order of a sorted model; again after a
// pack.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "case_name.h"
#include "cdx_test_support.h"
#include "engine/cdx/index_checker.h"
#include "engine/table.h"

namespace voltrell::engine::cdx {
namespace {

using testing::TempFolder;

class ForeignTableWrites : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    for (const char* ext : {".dbf", ".cdx", ".fpt"}) {
      const auto from = testing::fixturePath(GetParam() + ext);
      // The memo file exists only for tables that have memo fields.
      if (!std::filesystem::exists(from)) continue;
      std::filesystem::copy_file(from, folder_ / (GetParam() + ext));
      std::filesystem::permissions(folder_ / (GetParam() + ext),
                                   std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::add);
    }
  }

  // Reads all values before moving, since get() and replace() both work on the current record.
  // System and autoincrement fields are left out and keep the target's own values; the deletion
  // mark is not carried over either. The table is left on `to`.
  static void copyRecord(Table& table, std::uint32_t from, std::uint32_t to) {
    table.go(from);
    std::vector<std::pair<std::string, Value>> values;
    for (const Field& f : table.fields()) {
      if (!f.isSystem() && !f.isAutoIncrement()) values.emplace_back(f.name, table.get(f.name));
    }
    table.go(to);
    table.replace(values);
  }

  // The index checker finds nothing and each tag's cursor order is the sorted model's.
  void expectTagsMatchRecords() {
    OpenOptions readOnly;
    readOnly.readOnly = true;
    // The table supplies the records and the cursor walk, while a second, separately opened index
    // is used for the checker and for working out keys.
    auto table = Table::open(path(), readOnly);
    IndexContext context;
    context.fileSystem = &FileSystem::real();
    context.path = folder_ / (GetParam() + ".cdx");
    context.fields = &table->fields();
    context.readOnly = true;
    context.codePageMark = table->codePageMark();
    auto index = openStructuralIndex(context);
    const std::uint32_t count = table->recordCount();
    std::vector<std::vector<std::uint8_t>> records;
    // The bytes are copied out record by record because go() moves the table's current record on;
    // the views below read from these copies.
    for (std::uint32_t r = 1; r <= count; ++r) {
      table->go(r);
      records.emplace_back(table->record().bytes.begin(), table->record().bytes.end());
    }
    auto view = [&](std::uint32_t recno) {
      RecordView v;
      v.fields = &table->fields();
      v.bytes = records.at(recno - 1);
      return v;
    };
    // Record numbers run from 1 to count; for others the source returns false and leaves `out`
    // alone.
    const RecordSource source = [&](std::uint32_t recno, RecordView& out) {
      if (recno < 1 || recno > count) return false;
      out = view(recno);
      return true;
    };
    EXPECT_EQ(checkIndex(*index, source), std::vector<std::string>{});

    for (const TagInfo& info : table->tags()) {
      TagOrder& tag = index->tag(info.name);
      std::vector<std::pair<std::string, std::uint32_t>> keys;
      for (std::uint32_t r = 1; r <= count; ++r) {
        // A record for which the tag gives no key stays out of the model.
        if (auto key = tag.keyOf(view(r))) keys.emplace_back(*key, r);
      }
      // Pairs sort by key bytes, compared as unsigned, and then by record number, so equal keys
      // stand in ascending record order.
      std::sort(keys.begin(), keys.end());
      if (info.unique) {
        // Needs the sort before it, as std::unique drops only neighbours. It keeps the lowest
        // record of each key: (A,3) (A,7) (B,1) becomes 3, 1.
        keys.erase(std::unique(keys.begin(), keys.end(),
                               [](const auto& a, const auto& b) { return a.first == b.first; }),
                   keys.end());
      }
      std::vector<std::uint32_t> expected;
      for (const auto& k : keys) expected.push_back(k.second);
      // The whole list is turned round, ties included: without UNIQUE, (A,3) (A,7) (B,1) is
      // visited as 1, 7, 3. Reversing before the duplicates are dropped would keep record 7
      // instead of 3.
      if (info.descending) std::reverse(expected.begin(), expected.end());

      std::vector<std::uint32_t> visited;
      table->setOrder(info.name);
      // The size limit ends a walk that runs in a circle: it stops at count + 1 records, which
      // then fails the comparison instead of hanging the test.
      for (table->goTop(); !table->eof() && visited.size() <= count; table->skip()) {
        visited.push_back(table->recno());
      }
      EXPECT_EQ(visited, expected) << info.name;
    }
  }

  std::filesystem::path path() const { return folder_ / (GetParam() + ".dbf"); }
  TempFolder folder_;
};

TEST_P(ForeignTableWrites, TagsAgreeWithTheRecordsAfterChangesReopeningAndPack) {
  {
    auto table = Table::open(path());
    const std::uint32_t original = table->recordCount();
    // An empty table has no record to copy, and the modulo in the other branch would divide by
    // zero, so one blank record is the only change.
    if (original == 0) {
      table->appendBlank();
    } else {
      std::mt19937 random(11);
      for (int step = 0; step < 90; ++step) {
        const std::uint32_t source = 1 + random() % original;
        switch (step % 3) {
          case 0:
            // The new record enters the tags blank and is then replaced, so each append also
            // exercises moving a key. The copy targets recordCount(), which is the record just
            // appended.
            table->appendBlank();
            copyRecord(*table, source, table->recordCount());
            break;
          case 1:
            copyRecord(*table, source, 1 + random() % table->recordCount());
            break;
          default:
            table->go(1 + random() % table->recordCount());
            if (table->deleted())
              table->recall();
            else
              table->deleteRecord();
        }
      }
    }
  }

  // The table above went out of scope with its block, so this check opens the files afresh and
  // sees only what was stored.
  expectTagsMatchRecords();
  {
    auto table = Table::open(path(), {OpenMode::Exclusive});
    // Packing removes deleted records and renumbers those behind them, so the tags must match new
    // record numbers, not just lose entries.
    table->pack();
  }
  expectTagsMatchRecords();
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ForeignTableWrites,
                         ::testing::Values("appl", "one", "empty", "r300", "edge", "many", "free",
                                           "dbclike"),
                         [](const auto& row) { return caseName(row.index, row.param); });

}  // namespace
}  // namespace voltrell::engine::cdx
