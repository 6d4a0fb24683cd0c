// Node bytes against hand-computed pages: the three-key leaf and the tag directory of the
// format description, a foreign duplicate count that reaches into the previous key's pad.

#include "engine/cdx/leaf_codec.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "case_name.h"
#include "cdx_test_support.h"
#include "engine/cdx/cdx_index.h"

namespace voltrell::engine::cdx {
namespace {

using testing::contextFor;
using testing::layout;
using testing::MemoryTable;
using testing::TempFolder;

// Starts from a zeroed page and copies each part to its offset, so a test lists only the bytes
// that matter. Nothing checks the range: offset plus length must stay within the page.
Page pageFrom(std::initializer_list<std::pair<int, std::vector<std::uint8_t>>> parts) {
  Page page{};
  for (const auto& [at, bytes] : parts) {
    std::copy(bytes.begin(), bytes.end(), page.begin() + at);
  }
  return page;
}

std::vector<std::uint8_t> text(const std::string& s) { return {s.begin(), s.end()}; }

// In key order and padded to the key length of 10, while the record numbers 3, 1, 2 are not in
// order. Each key shares 0, 5 and 1 leading bytes with the one before it and ends in 5, 1 and 3
// blanks.
const std::vector<Entry> kCable = {
    {"CABLE     ", 3, 0}, {"CABLEREEL ", 1, 0}, {"CHARGER   ", 2, 0}};

TEST(LeafCodec, ThreeKeysWithThreeByteEntriesMatchTheWorkedExample) {
  Page page =
      pageFrom({{0, {0x03, 0x00, 0x03, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}});
  encodeLeaf(kCable, LeafWidths{16, 4, 3}, 10, ' ', page);
  // Entries run up from byte 24 and key text runs down from the page end. CHARGER drops its shared
  // C and three blanks and stores HARGER; its entry 02 00 31 holds record 2, duplicate count 1 in
  // the low four bits and trail 3 in the high four. Free space is 512 - 24 - 3 * 3 - 15 = 464, or
  // 0x01D0.
  Page expected = pageFrom({
      {0x00,
       {0x03, 0x00, 0x03, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xD0, 0x01, 0xFF,
        0xFF}},
      {0x10,
       {0x00, 0x00, 0x0F, 0x0F, 0x10, 0x04, 0x04, 0x03, 0x03, 0x00, 0x50, 0x01, 0x00, 0x15, 0x02,
        0x00}},
      {0x20, {0x31}},
      {0x1F1, text("HARGERREELCABLE")},
  });
  EXPECT_EQ(page, expected);
}

TEST(LeafCodec, MinimalWidthsGiveTwoByteEntries) {
  LeafWidths w = leafWidths(10, 3);
  EXPECT_EQ(w.recordBits, 8);
  EXPECT_EQ(w.entryBytes, 2);
  Page page{};
  page[2] = 3;  // key count
  encodeLeaf(kCable, w, 10, ' ', page);
  EXPECT_EQ(page[12] | page[13] << 8, 467);
  EXPECT_EQ(std::vector<std::uint8_t>(page.begin() + 14, page.begin() + 30),
            (std::vector<std::uint8_t>{0xFF, 0, 0, 0, 0x0F, 0x0F, 0x08, 0x04, 0x04, 0x02, 0x03,
                                       0x50, 0x01, 0x15, 0x02, 0x31}));
  EXPECT_EQ(leafHeaderProblem(page, 10), "");
}

struct WidthCase {
  int keyLength;
  std::uint32_t maxRecno;
  int recordBits, countBits, entryBytes;
};

class LeafWidthRule : public ::testing::TestWithParam<WidthCase> {};

TEST_P(LeafWidthRule, PicksTheSmallestWholeEntry) {
  const WidthCase& c = GetParam();
  LeafWidths w = leafWidths(c.keyLength, c.maxRecno);
  EXPECT_EQ(w.recordBits, c.recordBits);
  EXPECT_EQ(w.countBits, c.countBits);
  EXPECT_EQ(w.entryBytes, c.entryBytes);
}

// A count field must hold the key length itself, so length 4 takes 3 bits and 240 takes 8. The
// entry is rounded up to whole bytes and the record field gets the spare bits: length 10 with
// record 300 needs 9 + 4 + 4 = 17 bits, so three bytes with 24 - 8 = 16 record bits. Length 4 with
// record 1 needs only 7 bits, yet two bytes are expected.
INSTANTIATE_TEST_SUITE_P(
    Widths, LeafWidthRule,
    ::testing::Values(WidthCase{10, 3, 8, 4, 2}, WidthCase{10, 300, 16, 4, 3},
                      WidthCase{10, 70000, 24, 4, 4}, WidthCase{40, 7, 4, 6, 2},
                      WidthCase{148, 1, 8, 8, 3}, WidthCase{240, 0xFFFFFFFF, 32, 8, 6},
                      WidthCase{10, 0xC00, 16, 4, 3}, WidthCase{4, 1, 10, 3, 2}),
    [](const auto& row) {
      return caseName(row.index, "key " + std::to_string(row.param.keyLength) + " records " +
                                     std::to_string(row.param.maxRecno));
    });

TEST(LeafCodec, DecodesADuplicateCountReachingIntoThePreviousPad) {
  // keyLength 18, widths 6/5/5: an all-blank key, then ten blanks and "00010101" stored
  // with dup 10 by a writer that caps by the current key's trail only.
  Page page = pageFrom({{0, {0x03, 0x00, 0x02, 0x00}},
                        {20, {6, 5, 5, 2, 0x01, 0x90, 0x82, 0x02}},
                        {504, text("00010101")}});
  // The first entry, 0x9001 read low byte first, is record 1, duplicate 0, trail 18, so it has no
  // stored text. The second, 0x0282, is record 2, duplicate 10, trail 0, and stores 18 - 10 = 8
  // bytes at 504. Its ten duplicate bytes have to come from the blanks that pad the first key.
  Entries entries;
  decodeLeaf(page, 0x400, 18, ' ', "t.cdx", entries);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].key, std::string(18, ' '));
  EXPECT_EQ(entries[1].key, "          00010101");
  EXPECT_EQ(entries[1].recno, 2u);
  // Written back, the two-sided cap stores the whole second key.
  Page again{};
  // The first key has no text before its trail, so the second key's duplicate count falls to 0 and
  // its 18 bytes start at 512 - 18 = 494.
  encodeLeaf(entries, leafWidths(18, 2), 18, ' ', again);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.data()) + 494, 18),
            "          00010101");
}

TEST(LeafCodec, RejectsPagesThatContradictThemselves) {
  struct Bad {
    const char* what;
    Page page;
  };
  // Each page breaks one rule: 8 + 4 + 4 bits do not fill three bytes; 0xF0 gives a trail of 15 in
  // a key of 10; 255 two-byte entries need 510 bytes after the 24-byte header, more than the page
  // has.
  std::vector<Bad> cases = {
      {"widths do not add up", pageFrom({{0, {3, 0, 1, 0}}, {20, {8, 4, 4, 3}}})},
      {"counts longer than the key",
       pageFrom({{0, {3, 0, 1, 0}}, {20, {8, 4, 4, 2}}, {24, {1, 0xF0}}})},
      {"more entries than room", pageFrom({{0, {3, 0, 0xFF, 0}}, {20, {8, 4, 4, 2}}})},
  };
  for (const Bad& c : cases) {
    Entries out;
    EXPECT_THROW(decodeLeaf(c.page, 0x400, 10, ' ', "t.cdx", out), EngineError) << c.what;
  }
}

std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(TagDirectory, ThreeFreshTagsMatchTheWorkedDirectory) {
  TempFolder folder;
  MemoryTable table(layout({{"CODE", FieldType::Character, 4},
                            {"DESCRIP", FieldType::Character, 20},
                            {"EDATE", FieldType::Date}}));
  auto path = folder / "t.cdx";
  {
    CdxIndex index(contextFor(path, table), true);
    index.createTag(testing::tagSpec("CODE", "CODE"), table.source());
    index.createTag(testing::tagSpec("DESCCODE", "DESCRIP+CODE"), table.source());
    index.createTag(testing::tagSpec("CODEDATE", "CODE+DTOS(EDATE)"), table.source());
  }
  auto bytes = fileBytes(path);
  // The file header takes 0x400 bytes and the directory leaf 0x200; each tag then adds a 0x400
  // header and a 0x200 root leaf, so 0x600 + 3 * 0x600 = 0x1800.
  ASSERT_EQ(bytes.size(), 0x1800u);
  auto at = [&](std::size_t offset, std::size_t n) {
    return std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                                     bytes.begin() + static_cast<std::ptrdiff_t>(offset + n));
  };
  // Directory keys are tag names padded to ten bytes, and their record numbers are the offsets of
  // the tag headers. Sorting puts CODEDATE, created last at 0x1200, before DESCCODE at 0xC00. Its
  // entry 00 12 24 has duplicate count 4 for the shared CODE and trail 2, so only DATE is stored.
  EXPECT_EQ(at(0x400, 0x22),
            (std::vector<std::uint8_t>{0x03, 0x00, 0x03, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0xFF, 0xFF, 0xFF, 0xCF, 0x01, 0xFF, 0xFF, 0x00, 0x00,
                                       0x0F, 0x0F, 0x10, 0x04, 0x04, 0x03, 0x00, 0x06, 0x60,
                                       0x00, 0x12, 0x24, 0x00, 0x0C, 0x20, 0x00}));
  EXPECT_EQ(at(0x5F0, 16), text("DESCCODEDATECODE"));
  // File header: directory root 0x400, empty free list, key length 10, options 0xE0,
  // signature 1 (bytes 8-11 count the write batches).
  EXPECT_EQ(at(0, 8), (std::vector<std::uint8_t>{0x00, 0x04, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(at(12, 4), (std::vector<std::uint8_t>{0x0A, 0x00, 0xE0, 0x01}));
  // First tag: root 0xA00, key length 4, options 0x60, pool "CODE".
  EXPECT_EQ(at(0x600, 16), (std::vector<std::uint8_t>{0x00, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                      0x04, 0x00, 0x60, 0x01}));
  EXPECT_EQ(at(0x600 + 502, 10), (std::vector<std::uint8_t>{0, 0, 5, 0, 1, 0, 0, 0, 5, 0}));
  EXPECT_EQ(at(0x800, 6), (std::vector<std::uint8_t>{'C', 'O', 'D', 'E', 0, 0}));
  // Its empty root leaf.
  EXPECT_EQ(at(0xA00, 24),
            (std::vector<std::uint8_t>{0x03, 0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF,
                                       0xFF, 0xFF, 0xFF, 0xFF, 0xE8, 0x01, 0xFF, 0x03,
                                       0,    0,    0x07, 0x07, 0x0A, 0x03, 0x03, 0x02}));
}

// The worked three-key leaf as the engine writes it to a file: a tag built on three records
// is one root leaf of the minimal widths (8/4/4 bits, two-byte entries, free 467).
TEST(TagFile, ThreeKeysGiveTheHandComputedRootLeaf) {
  TempFolder folder;
  MemoryTable table(layout({{"NAME", FieldType::Character, 10}}));
  // Appended out of key order, so CABLE becomes record 3, CABLEREEL 1 and CHARGER 2, as in kCable.
  for (const char* name : {"CABLEREEL", "CHARGER", "CABLE"})
    table.setText(table.appendBlank(), "NAME", name);
  auto path = folder / "t.cdx";
  {
    CdxIndex index(contextFor(path, table), true);
    index.createTag(testing::tagSpec("NAME", "NAME"), table.source());
  }
  auto bytes = fileBytes(path);
  // The tag header starts at 0x600, and its first four bytes give the root's offset, low byte
  // first.
  const std::size_t root =
      bytes[0x600] | bytes[0x601] << 8 | bytes[0x602] << 16 | bytes[0x603] << 24;
  // The root leaf must be the last page, so that the range from root to the end compared below is
  // exactly one page.
  ASSERT_EQ(bytes.size(), root + 512);
  Page expected = pageFrom({
      {0x00,
       {0x03, 0x00, 0x03, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xD3, 0x01, 0xFF,
        0x00}},
      {0x10, {0x00, 0x00, 0x0F, 0x0F, 0x08, 0x04, 0x04, 0x02, 0x03, 0x50, 0x01, 0x15, 0x02, 0x31}},
      {0x1F1, text("HARGERREELCABLE")},
  });
  EXPECT_EQ(
      std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(root), bytes.end()),
      std::vector<std::uint8_t>(expected.begin(), expected.end()));
}

}  // namespace
}  // namespace voltrell::engine::cdx
