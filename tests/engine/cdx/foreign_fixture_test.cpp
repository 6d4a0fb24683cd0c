// Indexes written by another xBase engine: every tag visited in the order that engine
// gives, every stored key found by seek, and after appends, replaces and deletes on a copy
// every tag still agrees with the records.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "case_name.h"
#include "cdx_test_support.h"
#include "engine/cdx/cdx_index.h"
#include "engine/cdx/index_checker.h"

namespace voltrell::engine::cdx {
namespace {

using testing::MemoryTable;
using testing::modelOrder;
using testing::TempFolder;
using testing::visitBackward;
using testing::visitForward;

// One tag of the text list kept beside a fixture. `order` holds record numbers in the order the
// tag visits them, not in record order.
struct ExpectedTag {
  std::string name, expression, forClause;
  bool descending = false, unique = false;
  std::vector<std::uint32_t> order;
};

// Parses two lines for each tag, the description and then the record numbers. "TAG A KEY CODE FOR
// QTY > 0 DESCENDING UNIQUE" followed by "3 1 2" gives name A, expression CODE, clause QTY > 0,
// both flags set and the order 3, 1, 2. Lines outside such pairs are skipped.
std::vector<ExpectedTag> readTagList(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<ExpectedTag> tags;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("TAG ", 0) != 0) continue;
    ExpectedTag t;
    std::size_t keyAt = line.find(" KEY ");
    t.name = line.substr(4, keyAt - 4);
    std::string rest = line.substr(keyAt + 5);
    auto strip = [&](const std::string& suffix, bool& flag) {
      if (rest.size() >= suffix.size() &&
          rest.compare(rest.size() - suffix.size(), suffix.size(), suffix) == 0) {
        rest.erase(rest.size() - suffix.size());
        flag = true;
      }
    };
    // Suffixes come off from the end inwards, so UNIQUE has to go first: in "CODE DESCENDING
    // UNIQUE" the other order would not find DESCENDING at the end and would leave it in the
    // expression.
    strip(" UNIQUE", t.unique);
    strip(" DESCENDING", t.descending);
    // Cut only after the flags are gone, or they would end up inside the FOR clause.
    if (std::size_t forAt = rest.find(" FOR "); forAt != std::string::npos) {
      t.forClause = rest.substr(forAt + 5);
      rest.erase(forAt);
    }
    t.expression = rest;
    // The line after a TAG line is taken as its numbers whatever it holds; an empty one gives an
    // empty order, as for a tag that selects no record.
    std::getline(in, line);
    std::istringstream numbers(line);
    for (std::uint32_t n; numbers >> n;) t.order.push_back(n);
    tags.push_back(t);
  }
  return tags;
}

class ForeignIndex : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    // Each test works on its own copy, so the changes below never reach the fixtures. Write
    // permission is added because a copy can take over the mode of a read-only source.
    for (const char* ext : {".dbf", ".cdx"}) {
      std::filesystem::copy_file(testing::fixturePath(GetParam() + ext),
                                 folder_ / (GetParam() + ext));
      std::filesystem::permissions(folder_ / (GetParam() + ext),
                                   std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::add);
    }
    table_ = std::make_unique<MemoryTable>(MemoryTable::fromDbf(folder_ / (GetParam() + ".dbf")));
    index_ = std::make_unique<CdxIndex>(
        testing::contextFor(folder_ / (GetParam() + ".cdx"), *table_), false);
    index_->setRecordReader(table_->source());
    expected_ = readTagList(testing::fixturePath(GetParam() + ".tags.txt"));
  }

  // Members are destroyed in reverse order: the index goes before the table whose record source it
  // was given, and the folder last.
  TempFolder folder_;
  std::unique_ptr<MemoryTable> table_;
  std::unique_ptr<CdxIndex> index_;
  std::vector<ExpectedTag> expected_;
};

TEST_P(ForeignIndex, ListsEveryTagAsStoredInCreationOrder) {
  std::vector<TagInfo> tags = index_->tags();
  // Fatal on purpose of the loop below, which indexes both lists by the same position.
  ASSERT_EQ(tags.size(), expected_.size());
  for (std::size_t i = 0; i < tags.size(); ++i) {
    EXPECT_EQ(tags[i].name, expected_[i].name);
    EXPECT_EQ(tags[i].expression, expected_[i].expression);
    EXPECT_EQ(tags[i].forClause, expected_[i].forClause);
    EXPECT_EQ(tags[i].descending, expected_[i].descending);
    EXPECT_EQ(tags[i].unique, expected_[i].unique);
  }
}

TEST_P(ForeignIndex, VisitsEveryTagInTheWritersOrderBothWays) {
  for (const ExpectedTag& t : expected_) {
    TagOrder& tag = index_->tag(t.name);
    EXPECT_EQ(visitForward(tag, *table_), t.order) << t.name;
    // Compared with the same list as the forward walk, so visitBackward has to return its records
    // already turned round.
    EXPECT_EQ(visitBackward(tag, *table_), t.order) << t.name;
  }
}

TEST_P(ForeignIndex, SeekFindsEveryStoredKeyWholeAndByItsFirstHalf) {
  for (const ExpectedTag& t : expected_) {
    TagOrder& tag = index_->tag(t.name);
    std::map<std::string, std::uint32_t> firstVisited;
    // emplace keeps the first entry for a key. If records 4 and 2 share a key and are visited in
    // that order, the map holds 4, and seek must land on 4.
    for (std::uint32_t r : t.order) firstVisited.emplace(*tag.keyOf(table_->view(r)), r);
    for (std::uint32_t r : t.order) {
      std::string key = *tag.keyOf(table_->view(r));
      auto found = tag.seek(key);
      ASSERT_TRUE(found) << t.name << " record " << r;
      EXPECT_EQ(tag.keyOf(table_->view(*found)), key) << t.name << " record " << r;
      EXPECT_EQ(*found, firstVisited[key]) << t.name;  // the first the cursor visits
      // Rounded up, so a key of 5 bytes gives a prefix of 3 and a key of 1 byte still gives 1, not
      // an empty search.
      std::string half = key.substr(0, (key.size() + 1) / 2);
      auto byPrefix = tag.seek(half);
      ASSERT_TRUE(byPrefix) << t.name;
      EXPECT_EQ(tag.keyOf(table_->view(*byPrefix))->substr(0, half.size()), half);
    }
  }
}

TEST_P(ForeignIndex, AgreesWithItsRecordsBeforeAndAfterChanges) {
  EXPECT_EQ(checkIndex(*index_, table_->source()), std::vector<std::string>{});
  // Without records there is nothing to copy from, and the modulo below would divide by zero.
  if (table_->count() == 0) return;
  // A fixed seed makes the same sequence of changes in each run, so a failure can be repeated.
  std::mt19937 random(7);
  const std::uint32_t original = table_->count();
  for (int step = 0; step < 60; ++step) {
    std::uint32_t source = 1 + random() % original;
    switch (step % 3) {
      case 0: {  // append a copy of a record
        std::uint32_t recno = table_->appendBlank();
        table_->bytes(recno) = table_->bytes(source);
        // Has to follow the copy of the bytes, which brings the source's deletion mark along; an
        // earlier step may have deleted that record.
        table_->setDeleted(recno, false);
        index_->recordAppended(recno, table_->view(recno));
        break;
      }
      case 1: {  // replace a record by another one's bytes
        std::uint32_t target = 1 + random() % table_->count();
        // A copy, not a reference: the index is handed the record as it was and as it is, and the
        // next line overwrites the stored bytes.
        auto before = table_->bytes(target);
        table_->bytes(target) = table_->bytes(source);
        index_->recordReplaced(target, table_->view(before), table_->view(target));
        break;
      }
      default: {  // delete or recall
        std::uint32_t target = 1 + random() % table_->count();
        auto before = table_->bytes(target);
        // Only the deletion mark changes, yet a tag whose FOR clause tests DELETED() gains or
        // loses the record.
        table_->setDeleted(target, !table_->view(target).deleted());
        index_->recordReplaced(target, table_->view(before), table_->view(target));
      }
    }
  }
  EXPECT_EQ(checkIndex(*index_, table_->source()), std::vector<std::string>{});
  for (const TagInfo& info : index_->tags()) {
    TagOrder& tag = index_->tag(info.name);
    // The listed orders describe the untouched fixture, so from here the expected order is worked
    // out from the changed records.
    EXPECT_EQ(visitForward(tag, *table_), modelOrder(tag, *table_)) << info.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ForeignIndex,
                         ::testing::Values("appl", "one", "empty", "r300", "edge", "many", "free",
                                           "dbclike"),
                         [](const auto& row) { return caseName(row.index, row.param); });

}  // namespace
}  // namespace voltrell::engine::cdx
