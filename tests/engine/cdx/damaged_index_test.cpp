// A damaged index (cut short, pointers out of range or misaligned, cycles, impossible counts)
// gives IndexCorrupt errors or checker findings, never a crash or an endless walk; rebuilding
// it from the records repairs it.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "cdx_test_support.h"
#include "engine/cdx/cdx_index.h"
#include "engine/cdx/index_checker.h"
#include "engine/cdx/page_bytes.h"

namespace voltrell::engine::cdx {
namespace {

using testing::contextFor;
using testing::layout;
using testing::MemoryTable;
using testing::tagSpec;
using testing::TempFolder;

// Byte offsets in the index file of the nodes met on the way down from the root through the first
// child of each level.
struct Layout {
  std::uint32_t root = 0;
  std::uint32_t middle = 0;  // first interior node below the root
  std::uint32_t leaf = 0;    // first leaf
};

// Reads and changes numbers straight in the index file, past the index code. The file is opened
// and closed again on each access, so a change is in place before the index is next opened. The
// tests use the big-endian calls for child pointers and the little-endian ones for key counts,
// sibling links and header fields.
class RawFile {
 public:
  explicit RawFile(std::filesystem::path path) : path_(std::move(path)) {}
  std::uint32_t le32(std::uint32_t at) {
    std::uint8_t b[4];
    read(at, b, 4);
    return getLe32(b);
  }
  std::uint32_t be32(std::uint32_t at) {
    std::uint8_t b[4];
    read(at, b, 4);
    return getBe32(b);
  }
  void putLe32(std::uint32_t at, std::uint32_t v) {
    std::uint8_t b[4];
    cdx::putLe32(b, v);
    write(at, b, 4);
  }
  void putBe32(std::uint32_t at, std::uint32_t v) {
    std::uint8_t b[4];
    cdx::putBe32(b, v);
    write(at, b, 4);
  }
  void putLe16(std::uint32_t at, std::uint32_t v) {
    std::uint8_t b[2];
    cdx::putLe16(b, v);
    write(at, b, 2);
  }

 private:
  void read(std::uint32_t at, std::uint8_t* b, int n) {
    std::ifstream in(path_, std::ios::binary);
    in.seekg(at);
    in.read(reinterpret_cast<char*>(b), n);
  }
  void write(std::uint32_t at, const std::uint8_t* b, int n) {
    // Opening for both reading and writing keeps the contents; for writing alone the file would be
    // emptied.
    std::fstream out(path_, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(at);
    out.write(reinterpret_cast<const char*>(b), n);
  }
  std::filesystem::path path_;
};

constexpr int kKeyLength = 30;
// Where the header of the first tag lies in these files. It starts with the offset of the root
// node and has the key length at byte 12.
constexpr std::uint32_t kTagHeader = 0x600;

// The name becomes the name of the test. The path is passed along for damage that changes the size
// of the file and not its bytes.
struct Damage {
  const char* name;
  std::function<void(RawFile&, const Layout&, const std::filesystem::path&)> apply;
};

std::vector<Damage> damages() {
  // The entry follows 12 bytes of node header and holds the key, a record number of 4 bytes and
  // then the child pointer: 12 + 30 + 4 = 46.
  const std::uint32_t firstChild = 12 + kKeyLength + 4;  // child of the first interior entry
  return {
      {"CutShortBeforeTheRoot",
       [](RawFile&, const Layout& l, const std::filesystem::path& p) {
         // The root node and whatever lies behind it are gone, while the tag header still points
         // there.
         std::filesystem::resize_file(p, l.root);
       }},
      {"ChildPointerPastTheEnd",
       [=](RawFile& f, const Layout& l, auto&) { f.putBe32(l.root + firstChild, 0x10000000); }},
      {"ChildPointerMisaligned",
       [=](RawFile& f, const Layout& l, auto&) { f.putBe32(l.root + firstChild, l.leaf + 1); }},
      {"ChildPointerIntoTheHeader",
       [=](RawFile& f, const Layout& l, auto&) { f.putBe32(l.root + firstChild, 0); }},
      {"InteriorNodeIsItsOwnChild",
       [=](RawFile& f, const Layout& l, auto&) { f.putBe32(l.middle + firstChild, l.middle); }},
      {"LeafChainLoopsBack",
       [](RawFile& f, const Layout& l, auto&) { f.putLe32(l.leaf + 8, l.leaf); }},
      {"TwoLeavesLinkedInACircle",
       [](RawFile& f, const Layout& l, auto&) {
         // The second leaf gets the first as its right neighbour and the first gets the second as
         // its left one, so a walk along the links goes round in either direction. The child
         // pointers above them stay right.
         const std::uint32_t second = f.le32(l.leaf + 8);
         f.putLe32(second + 8, l.leaf);
         f.putLe32(l.leaf + 4, second);
       }},
      {"LeafClaimsTooManyKeys",
       [](RawFile& f, const Layout& l, auto&) { f.putLe16(l.leaf + 2, 0x7FFF); }},
      {"InteriorClaimsTooManyKeys",
       [](RawFile& f, const Layout& l, auto&) { f.putLe16(l.root + 2, 200); }},
      {"LeafSiblingOutOfRange",
       [](RawFile& f, const Layout& l, auto&) { f.putLe32(l.leaf + 8, 0xFFFFFE00); }},
  };
}

class DamagedIndex : public ::testing::TestWithParam<Damage> {};

// Builds a tree, damages the closed file, then opens, walks, seeks, appends and checks in turn. A
// step may succeed or raise IndexCorrupt, but at least one step, or the checker's findings, must
// show the damage.
TEST_P(DamagedIndex, FailsCleanlyAndRebuildRepairsIt) {
  TempFolder folder;
  auto path = folder / "t.cdx";
  MemoryTable table(layout({{"NAME", FieldType::Character, kKeyLength}}));
  for (int i = 0; i < 2000; ++i) {
    // 7919 has no factor in common with 2000, so the products run through the numbers 0 to 1999
    // once each in scattered order: 0, 1919, 1838 and so on.
    table.setText(table.appendBlank(), "NAME", "ITEM-" + std::to_string((i * 7919) % 2000));
  }
  Layout l;
  {
    CdxIndex index(contextFor(path, table), true);
    index.createTag(tagSpec("NAME", "NAME"), table.source());
    RawFile file(path);
    l.root = file.le32(kTagHeader);
    l.middle = file.be32(l.root + 12 + kKeyLength + 4);
    l.leaf = file.be32(l.middle + 12 + kKeyLength + 4);
    // Bit 2 in the first bytes of a node marks a leaf. If the third level were not one, the
    // offsets above would name the wrong nodes and the damages would hit something else.
    ASSERT_EQ(file.le32(l.leaf) & 2u, 2u) << "expected a tree of three levels";
  }
  RawFile file(path);
  GetParam().apply(file, l, path);

  int failures = 0;
  // Runs one step and counts an IndexCorrupt error as a failure noticed. An engine error with
  // another number fails the test, and with namesTag the message must also say which tag is
  // damaged.
  auto attempt = [&](const std::function<void()>& action, bool namesTag = false) {
    try {
      action();
    } catch (const EngineError& e) {
      EXPECT_EQ(e.number(), static_cast<int>(ErrorNumber::IndexCorrupt)) << e.what();
      if (namesTag) {
        EXPECT_NE(e.message().find("Tag NAME"), std::string::npos) << e.what();
      }
      ++failures;
    }
  };
  std::unique_ptr<CdxIndex> index;
  attempt([&] { index = std::make_unique<CdxIndex>(contextFor(path, table), false); });
  // The later steps need an open index, and damage inside a tree should come to light when the
  // tree is read.
  ASSERT_TRUE(index) << "tree damage must not stop the index from opening";
  TagOrder& tag = index->tag("NAME");
  // Without an error a walk is whole: a damaged tree never reads as fewer records.
  attempt(
      [&] {
        std::uint32_t steps = 0;
        // A failed assertion leaves just this lambda, which is enough to end a walk caught in a
        // cycle.
        for (auto r = tag.first(); r; r = tag.after(*r, table.view(*r)))
          ASSERT_LE(++steps, table.count());
        // An error skips this line, so it judges just the walks that ended as if nothing were
        // wrong.
        EXPECT_EQ(steps, table.count()) << "forward walk ended early without an error";
      },
      true);
  attempt(
      [&] {
        std::uint32_t steps = 0;
        for (auto r = tag.last(); r; r = tag.before(*r, table.view(*r)))
          ASSERT_LE(++steps, table.count());
        EXPECT_EQ(steps, table.count()) << "backward walk ended early without an error";
      },
      true);
  attempt([&] {
    // Seeks the keys of 21 records, from 1 to 1941. Seeks whose way down misses the damage may
    // well succeed.
    for (std::uint32_t r = 1; r <= table.count(); r += 97) tag.seek(*tag.keyOf(table.view(r)));
  });
  attempt([&] {
    std::uint32_t recno = table.appendBlank();
    // ITEM-0 is the lowest key of all, so the insertion heads for the first nodes of the tree,
    // where the damage was done.
    table.setText(recno, "NAME", "ITEM-0");
    index->recordAppended(recno, table.view(recno));
  });
  std::vector<std::string> problems;
  attempt([&] { problems = checkIndex(*index, table.source()); });
  // Either sign will do: some damage raises errors, other damage may be seen by the checker alone.
  EXPECT_TRUE(failures > 0 || !problems.empty());

  // The rebuild takes its keys from the records, so the record added above is included even if its
  // insertion failed: the walk below must visit 2001. It uses the tag reference obtained before
  // the rebuild.
  index->rebuild(table.source());
  EXPECT_EQ(checkIndex(*index, table.source()), std::vector<std::string>{});
  std::uint32_t visited = 0;
  for (auto r = tag.first(); r; r = tag.after(*r, table.view(*r))) ++visited;
  EXPECT_EQ(visited, table.count());
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedIndex, ::testing::ValuesIn(damages()),
                         [](const auto& row) { return std::string(row.param.name); });

// Records changed behind the index's back (another program wrote the table alone): a walk in
// tag order visits every entry once and ends, whatever the records' keys now are.
struct Drift {
  const char* name;
  TagSpec tag;
};

class IndexBehindTable : public ::testing::TestWithParam<Drift> {};

TEST_P(IndexBehindTable, WalksInTagOrderEnd) {
  TempFolder folder;
  MemoryTable table(layout({{"NAME", FieldType::Character, 12}}));
  for (int i = 0; i < 600; ++i) {
    table.setText(table.appendBlank(), "NAME", "ITEM-" + std::to_string((i * 7919) % 600));
  }
  CdxIndex index(contextFor(folder / "t.cdx", table), true);
  index.createTag(GetParam().tag, table.source());
  // Records 5, 77 and 599 now sort before the ITEM keys and record 300 after them, but the index
  // is not told and keeps their old entries.
  for (std::uint32_t r : {5u, 77u, 300u, 599u})
    table.setText(r, "NAME", r % 2 ? "A-FIRST" : "Z-LAST");
  // With the tag for "!DELETED()" this record no longer belongs in the index, yet its entry is
  // still there, so the walks are expected to count 600 all the same.
  table.setDeleted(42, true);
  TagOrder& tag = index.tag(GetParam().tag.name);
  std::uint32_t forward = 0;
  // The view carries the changed key while the entry holds the old one, so looking up the place by
  // key could lead the walk elsewhere. The limit stops a walk that keeps coming back; the exact
  // count is checked below.
  for (auto r = tag.first(); r; r = tag.after(*r, table.view(*r)))
    ASSERT_LE(++forward, 2 * table.count());
  std::uint32_t backward = 0;
  for (auto r = tag.last(); r; r = tag.before(*r, table.view(*r)))
    ASSERT_LE(++backward, 2 * table.count());
  EXPECT_EQ(forward, table.count());
  EXPECT_EQ(backward, table.count());
}

INSTANTIATE_TEST_SUITE_P(Tags, IndexBehindTable,
                         ::testing::Values(Drift{"Ascending", tagSpec("NAME", "NAME")},
                                           Drift{"Descending", tagSpec("NAME", "NAME", "", true)},
                                           Drift{"ForClause",
                                                 tagSpec("NAME", "NAME", "!DELETED()")}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(DamagedIndex, FindingsOfOneTagLeaveTheOthersChecked) {
  TempFolder folder;
  MemoryTable table(
      layout({{"NAME", FieldType::Character, 30}, {"CODE", FieldType::Character, 30}}));
  for (int i = 0; i < 2000; ++i) {
    const std::uint32_t r = table.appendBlank();
    table.setText(r, "NAME", "ITEM-" + std::to_string((i * 7919) % 2000));
    table.setText(r, "CODE", "C" + std::to_string(i));
  }
  CdxIndex index(contextFor(folder / "t.cdx", table), true);
  // Two tags share the field that is about to change, so both go wrong while CODE still agrees
  // with its records.
  for (const char* name : {"NAME", "NAME2"}) index.createTag(tagSpec(name, "NAME"), table.source());
  index.createTag(tagSpec("CODE", "CODE"), table.source());
  // Changes the records without telling the index, which leaves forty outdated entries in each tag
  // on NAME.
  for (std::uint32_t r = 1; r <= 40; ++r) table.setText(r, "NAME", "CHANGED-" + std::to_string(r));
  const auto problems = checkIndex(index, table.source());
  EXPECT_FALSE(problems.empty());
  for (const std::string& problem : problems)
    EXPECT_EQ(problem.find("tag CODE"), std::string::npos) << problem;
}

// Unlike damage inside a tree, these faults must be reported by the constructor, before any tag is
// used.
TEST(DamagedIndex, BrokenDirectoryOrTagHeaderIsReportedAtOpen) {
  TempFolder folder;
  auto path = folder / "t.cdx";
  MemoryTable table(layout({{"NAME", FieldType::Character, 10}}));
  {
    CdxIndex index(contextFor(path, table), true);
    index.createTag(tagSpec("NAME", "NAME"), table.source());
  }
  // The damages hit the pointer to the directory's root in the first bytes of the file, the
  // directory entry that leads to the tag header, and the key length in that header, where 0 and
  // 241 must both be refused.
  const std::vector<std::pair<const char*, std::function<void(RawFile&)>>> cases = {
      {"directory root past the end", [](RawFile& f) { f.putLe32(0, 0x00100000); }},
      {"tag header past the end", [](RawFile& f) { f.putLe16(0x400 + 24, 0x7000); }},
      {"key length zero", [](RawFile& f) { f.putLe16(kTagHeader + 12, 0); }},
      {"key length too long", [](RawFile& f) { f.putLe16(kTagHeader + 12, 241); }},
  };
  for (const auto& [what, damage] : cases) {
    // Each case damages its own copy, so the faults do not add up and the original stays whole for
    // the next one.
    TempFolder copy;
    std::filesystem::copy_file(path, copy / "t.cdx");
    RawFile file(copy / "t.cdx");
    damage(file);
    try {
      CdxIndex index(contextFor(copy / "t.cdx", table), false);
      // Reached when the constructor did not throw, which is the failure this test looks for.
      ADD_FAILURE() << what << ": opened";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.number(), static_cast<int>(ErrorNumber::IndexCorrupt))
          << what << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace voltrell::engine::cdx
