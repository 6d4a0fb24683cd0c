// Random appends, replaces, deletes, recalls and packs on tables of thousands of records:
// the checker agrees with the records after every round, and first/after/last/before, seek
// and the walks a leaf at a time agree with a sorted model, for ascending and descending tags
// whose keys have trailing blanks, long shared prefixes and many duplicates.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>

#include "cdx_test_support.h"
#include "engine/cdx/cdx_index.h"
#include "engine/cdx/index_checker.h"
#include "engine/cdx/leaf_codec.h"

namespace voltrell::engine::cdx {
namespace {

using testing::contextFor;
using testing::layout;
using testing::MemoryTable;
using testing::modelOrder;
using testing::tagSpec;
using testing::TempFolder;
using testing::visitBackward;
using testing::visitForward;

MemoryTable makeTable() {
  return MemoryTable(layout({{"NAME", FieldType::Character, 30},
                             {"GROUP", FieldType::Character, 3},
                             {"EDATE", FieldType::Date},
                             {"QTY", FieldType::Numeric, 8, 2}}));
}

void fill(MemoryTable& table, std::uint32_t recno, std::mt19937& random) {
  static const char* prefixes[] = {"", "A", "SHARED-PREFIX-SHARED-", "SHARED-PREFIX-SHARED-X",
                                   "Z z"};
  std::string name = prefixes[random() % 5];
  if (random() % 4 != 0) name += std::to_string(random() % 400);  // many duplicates
  table.setText(recno, "NAME", name);
  table.setText(recno, "GROUP",
                random() % 3 == 0 ? "" : std::string(1, static_cast<char>('A' + random() % 4)));
  char date[9];
  std::snprintf(date, sizeof date, "%04lu%02lu%02lu", 1990 + random() % 40, 1 + random() % 12,
                1 + random() % 28);
  table.setDate(recno, "EDATE", random() % 10 == 0 ? "        " : date);
  table.setNumber(recno, "QTY", (static_cast<int>(random() % 20001) - 10000) / 100.0);
}

// The records a walk hands out from its place on in blocks of at most `most` (within a leaf,
// or `acrossLeaves`), every block a non-empty one whose keys are those of its records.
std::vector<std::uint32_t> walkBlocks(TagLeafWalk& walk, TagOrder& tag, const MemoryTable& table,
                                      std::size_t most = SIZE_MAX, bool acrossLeaves = false) {
  std::vector<std::uint32_t> seen;
  std::string keys;
  std::vector<std::uint32_t> recnos;
  const auto length = static_cast<std::size_t>(tag.info().keyLength);
  bool shortBlock = false;  // across leaves, only the last block may hold fewer than `most`
  while (walk.next(keys, recnos, most, acrossLeaves) && seen.size() <= table.count()) {
    EXPECT_FALSE(shortBlock) << "a block short of " << most << " before the end";
    shortBlock = acrossLeaves && recnos.size() < most;
    EXPECT_FALSE(recnos.empty());
    EXPECT_LE(recnos.size(), most);
    EXPECT_EQ(keys.size(), recnos.size() * length);
    for (std::size_t i = 0; i < recnos.size(); ++i)
      EXPECT_EQ(keys.substr(i * length, length), tag.keyOf(table.view(recnos[i])).value_or("-"));
    seen.insert(seen.end(), recnos.begin(), recnos.end());
  }
  return seen;
}

// Walks of `tag` a leaf at a time both ways, from either end, from a record's place and from a
// leading part of a key, against the model order `expected` whose keys are `keys`.
void expectWalksMatch(TagOrder& tag, const MemoryTable& table,
                      const std::vector<std::uint32_t>& expected,
                      const std::vector<std::string>& keys, std::mt19937& random) {
  const std::string& name = tag.info().name;
  auto forward = tag.walk(true);
  auto backward = tag.walk(false);
  const std::vector<std::uint32_t> reversed(expected.rbegin(), expected.rend());
  ASSERT_EQ(walkBlocks(*forward, tag, table), expected) << name;
  ASSERT_EQ(walkBlocks(*backward, tag, table), reversed) << name;
  const int direction = tag.info().descending ? -1 : 1;
  for (int probe = 0; probe < 20; ++probe) {
    // Any record, listed or not (a unique tag keeps one record per key, a FOR clause leaves
    // records out): forward from the first entry at or past its place in visiting order, the
    // place of its key (the one FOR clause here leaves out deleted records).
    const std::uint32_t recno = 1 + random() % table.count();
    std::vector<std::uint8_t> undeleted(table.view(recno).bytes.begin(),
                                        table.view(recno).bytes.end());
    undeleted[0] = ' ';
    const std::string key = *tag.keyOf(table.view(undeleted));
    std::size_t at = expected.size();
    std::size_t upTo = 0;  // entries at or before its place
    for (std::size_t i = 0; i < expected.size(); ++i) {
      int c = keys[i].compare(key);
      if (c == 0) c = expected[i] < recno ? -1 : (expected[i] > recno ? 1 : 0);
      c = c < 0 ? -direction : (c > 0 ? direction : 0);
      if (c >= 0 && at == expected.size()) at = i;
      if (c <= 0) upTo = i + 1;
    }
    // Blocks cut short as a page of rows asks for them, whole leaves, or blocks gathered
    // across leaves.
    const bool acrossLeaves = probe % 3 == 2;
    const std::size_t most = probe % 3 == 1 ? SIZE_MAX : 1 + random() % (acrossLeaves ? 300 : 40);
    forward->fromRecord(recno, table.view(recno));
    EXPECT_EQ(walkBlocks(*forward, tag, table, most, acrossLeaves),
              std::vector<std::uint32_t>(expected.begin() + static_cast<std::ptrdiff_t>(at),
                                         expected.end()))
        << name << " from record " << recno;
    backward->fromRecord(recno, table.view(recno));
    EXPECT_EQ(walkBlocks(*backward, tag, table, most, acrossLeaves),
              std::vector<std::uint32_t>(reversed.end() - static_cast<std::ptrdiff_t>(upTo),
                                         reversed.end()))
        << name << " back from record " << recno;
  }
  if (expected.empty()) return;
  const std::string& key = keys[random() % keys.size()];
  const std::string part = key.substr(0, 1 + random() % key.size());
  forward->fromKey(part);
  const auto found = walkBlocks(*forward, tag, table);
  ASSERT_FALSE(found.empty()) << name;
  EXPECT_EQ(found.front(), tag.seek(part)) << name;
  forward->fromEnd();
  EXPECT_EQ(walkBlocks(*forward, tag, table), expected) << name;
}

void expectNavigationMatches(CdxIndex& index, const MemoryTable& table, std::mt19937& random) {
  for (const TagInfo& info : index.tags()) {
    TagOrder& tag = index.tag(info.name);
    std::vector<std::uint32_t> expected = modelOrder(tag, table);
    ASSERT_EQ(visitForward(tag, table), expected) << info.name;
    ASSERT_EQ(visitBackward(tag, table), expected) << info.name;
    std::vector<std::string> keys;
    for (std::uint32_t r : expected) keys.push_back(*tag.keyOf(table.view(r)));
    expectWalksMatch(tag, table, expected, keys, random);
    // Leading parts of stored keys, and the same with the last byte raised (mostly found
    // in no key, though keys follow on both sides of it).
    for (int probe = 0; probe < 100 && !expected.empty(); ++probe) {
      const std::string& key = keys[random() % keys.size()];
      std::string prefix = key.substr(0, 1 + random() % key.size());
      if (probe % 2 == 1) ++prefix.back();
      auto first = std::find_if(keys.begin(), keys.end(), [&](const std::string& k) {
        return k.compare(0, prefix.size(), prefix) == 0;
      });
      std::optional<std::uint32_t> want;
      if (first != keys.end()) want = expected[static_cast<std::size_t>(first - keys.begin())];
      EXPECT_EQ(tag.seek(prefix), want) << info.name;
    }
    EXPECT_EQ(tag.seek(std::string(1, '\x7F')), std::nullopt);
  }
}

TEST(TreeProperty, RandomChangesKeepEveryTagRightAndNavigable) {
  TempFolder folder;
  MemoryTable table = makeTable();
  std::mt19937 random(20240315);
  for (int i = 0; i < 3000; ++i) fill(table, table.appendBlank(), random);
  CdxIndex index(contextFor(folder / "t.cdx", table), true);
  index.setRecordReader(table.source());
  index.createTag(tagSpec("NAME", "NAME"), table.source());
  index.createTag(tagSpec("NAMED", "NAME", "", true), table.source());
  index.createTag(tagSpec("GRPDATE", "GROUP+DTOS(EDATE)+UPPER(NAME)"), table.source());
  index.createTag(tagSpec("EDATE", "EDATE", "", true), table.source());
  index.createTag(tagSpec("QTY", "QTY", "!DELETED()"), table.source());
  index.createTag(tagSpec("GROUPU", "GROUP", "", false, true), table.source());
  ASSERT_EQ(checkIndex(index, table.source()), std::vector<std::string>{});

  for (int round = 0; round < 8; ++round) {
    // Walks that hand out a block before the round's changes and go on after them, from the
    // entry after the last one handed out.
    struct Paused {
      TagOrder* tag;
      std::unique_ptr<TagLeafWalk> walk;
      std::string key;
      std::uint32_t recno = 0;
      bool towardsHigherKeys = true;
    };
    std::vector<Paused> paused;
    for (const char* name : {"NAME", "NAMED", "GRPDATE"}) {
      for (bool forward : {true, false}) {
        TagOrder& tag = index.tag(name);
        Paused p{&tag, tag.walk(forward), {}, 0, forward != tag.info().descending};
        std::vector<std::uint32_t> recnos;
        for (int block = 0; block < 3; ++block) ASSERT_TRUE(p.walk->next(p.key, recnos));
        const auto length = static_cast<std::size_t>(p.tag->info().keyLength);
        p.key = p.key.substr(p.key.size() - length);
        p.recno = recnos.back();
        paused.push_back(std::move(p));
      }
    }
    for (int step = 0; step < 400; ++step) {
      int action = static_cast<int>(random() % 10);
      if (action < 3) {
        std::uint32_t recno = table.appendBlank();
        fill(table, recno, random);
        index.recordAppended(recno, table.view(recno));
      } else {
        std::uint32_t recno = 1 + random() % table.count();
        auto before = table.bytes(recno);
        if (action < 8) {
          fill(table, recno, random);
        } else {
          table.setDeleted(recno, table.view(recno).bytes[0] != '*');
        }
        index.recordReplaced(recno, table.view(before), table.view(recno));
      }
    }
    for (Paused& p : paused) {
      std::vector<std::pair<std::string, std::uint32_t>> entries;
      for (std::uint32_t r : modelOrder(*p.tag, table))
        entries.emplace_back(*p.tag->keyOf(table.view(r)), r);
      std::sort(entries.begin(), entries.end());
      const std::pair<std::string, std::uint32_t> last{p.key, p.recno};
      std::vector<std::uint32_t> rest;
      if (p.towardsHigherKeys) {
        for (const auto& e : entries)
          if (e > last) rest.push_back(e.second);
      } else {
        for (auto e = entries.rbegin(); e != entries.rend(); ++e)
          if (*e < last) rest.push_back(e->second);
      }
      EXPECT_EQ(walkBlocks(*p.walk, *p.tag, table), rest)
          << p.tag->info().name << " round " << round;
    }
    if (round % 3 == 2) {  // pack
      table.removeDeleted();
      index.rebuild(table.source());
    }
    ASSERT_EQ(checkIndex(index, table.source()), std::vector<std::string>{}) << "round " << round;
    expectNavigationMatches(index, table, random);
  }
}

TEST(TreeProperty, DeletingEveryKeyFreesTheLeavesForReuse) {
  TempFolder folder;
  MemoryTable table = makeTable();
  std::mt19937 random(1);
  for (int i = 0; i < 2000; ++i) fill(table, table.appendBlank(), random);
  CdxIndex index(contextFor(folder / "t.cdx", table), true);
  index.createTag(tagSpec("LIVE", "NAME", "!DELETED()"), table.source());
  const auto size = std::filesystem::file_size(folder / "t.cdx");
  for (int pass = 0; pass < 3; ++pass) {
    for (std::uint32_t r = 1; r <= table.count(); ++r) {
      auto before = table.bytes(r);
      table.setDeleted(r, pass % 2 == 0);
      index.recordReplaced(r, table.view(before), table.view(r));
    }
    ASSERT_EQ(checkIndex(index, table.source()), std::vector<std::string>{});
  }
  EXPECT_EQ(index.tag("LIVE").first(), std::nullopt);
  // Repeated replaces reuse freed pages instead of growing the file.
  for (int pass = 0; pass < 5; ++pass) {
    for (std::uint32_t r = 1; r <= table.count(); r += 3) {
      auto before = table.bytes(r);
      table.setDeleted(r, !table.view(r).deleted());
      fill(table, r, random);
      index.recordReplaced(r, table.view(before), table.view(r));
    }
  }
  ASSERT_EQ(checkIndex(index, table.source()), std::vector<std::string>{});
  EXPECT_LE(std::filesystem::file_size(folder / "t.cdx"), size + 16 * 512);
}

// Deleting every key of a run of leaves at the start, in the middle or at the end of a tag:
// the emptied leaves leave the chain with their neighbours linked to each other, so walks
// both ways cross the gap and the checker finds nothing.
TEST(TreeProperty, EmptiedLeavesAreUnlinkedFromTheirNeighbours) {
  struct Run {
    const char* where;
    std::uint32_t first;
    std::uint32_t last;
  };
  constexpr std::uint32_t kRecords = 3000;
  for (const Run& run : {Run{"first leaves", 1, 800}, Run{"middle leaves", 1200, 2000},
                         Run{"last leaves", 2200, kRecords}}) {
    SCOPED_TRACE(run.where);
    TempFolder folder;
    MemoryTable table = makeTable();
    for (std::uint32_t r = 1; r <= kRecords; ++r) {
      char name[16];
      std::snprintf(name, sizeof name, "%06u", r);
      table.setText(table.appendBlank(), "NAME", name);
    }
    CdxIndex index(contextFor(folder / "t.cdx", table), true);
    index.createTag(tagSpec("LIVE", "NAME", "!DELETED()"), table.source());
    for (std::uint32_t r = run.first; r <= run.last; ++r) {
      auto before = table.bytes(r);
      table.setDeleted(r, true);
      index.recordReplaced(r, table.view(before), table.view(r));
    }
    EXPECT_EQ(checkIndex(index, table.source()), std::vector<std::string>{});
    TagOrder& tag = index.tag("LIVE");
    const std::vector<std::uint32_t> expected = modelOrder(tag, table);
    ASSERT_EQ(expected.size(), kRecords - (run.last - run.first + 1));
    EXPECT_EQ(visitForward(tag, table), expected);
    EXPECT_EQ(visitBackward(tag, table), expected);
  }
}

// Leaves filled with two-byte entries (records below 256) stay readable when a split next to
// them, made once a record of 256 or more is expected, rewrites their left link.
TEST(TreeProperty, RelinkingALeafFilledForSmallRecordsKeepsItReadable) {
  TempFolder folder;
  std::vector<Entry> entries;
  for (std::uint32_t r = 1; r <= 200; ++r) {
    char key[11];
    std::snprintf(key, sizeof key, "%03uKEYBYTE", r * 4);
    entries.push_back(Entry{key, r, 0});
  }
  const auto path = folder / "t.cdx";
  std::uint32_t root = 0;
  {
    PageStore store(FileSystem::real().open(path, OpenFlags::CreateOrReplace), "t.cdx", false,
                    false);
    WriteBatch build(store);
    store.resetFile();
    root = Tree::build(store, 10, ' ', 200, entries);
    build.commit();
    // A key inside the second leaf: that full leaf splits and the third gets a new left link.
    const std::size_t perLeaf = leafFit(entries, leafWidths(10, 200), 10, ' ');
    ASSERT_LT(3 * perLeaf, entries.size());
    Entry added{entries[perLeaf + perLeaf / 2].key, 300, 0};
    added.key[3] = 'A';
    Tree tree(store, root, 10, ' ');
    tree.setRecordHint(300);
    WriteBatch change(store);
    ASSERT_TRUE(tree.insert(added.key, added.recno));
    change.commit();
    entries.insert(std::upper_bound(entries.begin(), entries.end(), added,
                                    [](const Entry& a, const Entry& b) {
                                      return compareEntry(b, a.key, a.recno) > 0;
                                    }),
                   added);
  }
  PageStore store(FileSystem::real().open(path, OpenFlags::ReadOnly), "t.cdx", false, true);
  Tree tree(store, root, 10, ' ');
  std::vector<std::pair<std::string, std::uint32_t>> stored, expected;
  for (auto at = tree.first(); at; at = tree.next(*at)) {
    stored.emplace_back(at->entry().key, at->entry().recno);
  }
  for (const Entry& e : entries) expected.emplace_back(e.key, e.recno);
  EXPECT_EQ(stored, expected);
}

}  // namespace
}  // namespace voltrell::engine::cdx
