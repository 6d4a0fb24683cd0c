// Tables of the older dBase families: 0x03 (no memo; garbage displacements, a 1900-based
// year, a character field over 255 bytes), 0x83 with a .DBT memo and 0xF5 with an .FPT,
// both with 10-digit ASCII memo pointers. Built byte by byte here.

#include <gtest/gtest.h>

#include "engine/error.h"
#include "engine/table.h"
#include "support/test_support.h"

namespace voltrell::engine {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One field descriptor as olderTable writes it. For type C the decimals value is ignored, because
// that header byte carries the high byte of the length instead.
struct Column {
  std::string name;
  char type;
  int length;
  int decimals;
};

// Appends the characters alone, with no terminator or padding, so callers supply the exact width.
void put(Bytes& b, const std::string& text) { b.insert(b.end(), text.begin(), text.end()); }

// An older header: no backlink, one stray 0x00 after the terminator, garbage in the
// descriptors' displacement bytes.
Bytes olderTable(std::uint8_t version, const std::vector<Column>& columns,
                 const std::vector<std::string>& records) {
  // Starts at 1 for the deletion flag byte (space or *) that precedes the fields of every record.
  int recordLength = 1;
  for (const Column& c : columns) recordLength += c.length;
  // The final 2 covers the 0x0D terminator and the stray zero after it. Three columns give 32 + 96
  // + 2 = 130, which is where the first record begins.
  const int headerLength = 32 + 32 * static_cast<int>(columns.size()) + 2;
  // Bytes 1 to 3 are the date, 124 meaning 2024, then the record count and the two lengths, low
  // byte first. Only the low byte of the count is filled, so this builder suits at most 255
  // records.
  Bytes b = {version,
             124,
             3,
             15,
             static_cast<std::uint8_t>(records.size()),
             0,
             0,
             0,
             static_cast<std::uint8_t>(headerLength),
             static_cast<std::uint8_t>(headerLength >> 8),
             static_cast<std::uint8_t>(recordLength),
             static_cast<std::uint8_t>(recordLength >> 8)};
  b.resize(32, 0);
  for (const Column& c : columns) {
    Bytes d(32, 0);
    std::copy(c.name.begin(), c.name.end(), d.begin());
    d[11] = static_cast<std::uint8_t>(c.type);
    // With nonsense here, a reader can only place fields by adding up the lengths before them.
    d[12] = 0xDE;
    d[13] = 0xAD;
    // A length of 300 is 0x012C: 0x2C goes into byte 16 and 1 into byte 17. Other types keep their
    // decimals in byte 17.
    d[16] = static_cast<std::uint8_t>(c.length & 0xFF);
    d[17] = static_cast<std::uint8_t>(c.type == 'C' ? c.length >> 8 : c.decimals);
    b.insert(b.end(), d.begin(), d.end());
  }
  b.push_back(0x0D);
  b.push_back(0x00);
  for (const std::string& r : records) {
    // Each record string must already hold its flag and all fields at full width, or every later
    // record would be shifted.
    EXPECT_EQ(r.size(), static_cast<std::size_t>(recordLength));
    put(b, r);
  }
  b.push_back(0x1A);
  return b;
}

TEST(OlderTable, Version03ReadsWithSummedOffsetsAndALongCharacterField) {
  testing::TempDir dir;
  const std::string longText(300, 'L');
  testing::writeFileBytes(
      dir / "OLD.DBF",
      olderTable(0x03, {{"NAME", 'C', 5, 0}, {"LONG", 'C', 300, 0}, {"QTY", 'N', 4, 1}},
                 {" alpha" + longText + " 2.5", "*beta " + std::string(300, ' ') + "-1.0"}));
  auto table = Table::open(dir / "OLD.DBF");
  EXPECT_EQ(table->version(), 0x03);
  EXPECT_EQ(table->lastUpdate(), *Date::fromYmd(2024, 3, 15));
  EXPECT_EQ(table->field("LONG").length, 300);
  // 1 flag byte + 5 for NAME + 300 for LONG. Had the high length byte been dropped, LONG would
  // count as 44 and QTY would be sought at 50.
  EXPECT_EQ(table->field("QTY").offset, 306u);
  EXPECT_EQ(table->text("NAME"), "alpha");
  EXPECT_EQ(table->text("LONG"), longText);
  EXPECT_EQ(table->number("QTY"), 2.5);
  table->skip();
  EXPECT_TRUE(table->deleted());
  EXPECT_EQ(table->number("QTY"), -1.0);
  // 12.3 fills the four-character field exactly, so the stored text has no padding.
  table->replace("QTY", 12.3);
  table.reset();
  auto reopened = Table::open(dir / "OLD.DBF");
  reopened->go(2);
  EXPECT_EQ(reopened->text("QTY"), "12.3");
}

// Older tables count the year from 1900 in header byte 1; every write keeps that form.
TEST(OlderTable, WritesKeepTheYearCountedFrom1900) {
  testing::TempDir dir;
  testing::writeFileBytes(dir / "OLD.DBF", olderTable(0x03, {{"NAME", 'C', 5, 0}}, {" alpha"}));
  // A fixed day makes the written date predictable: 2026 - 1900 = 126. The setting is shared by
  // the whole process, so it is put back to null once the writes are done.
  engineSettings().today = [] { return *Date::fromYmd(2026, 12, 22); };
  {
    auto table = Table::open(dir / "OLD.DBF");
    table->append({{"NAME", std::string("beta")}});
  }
  EXPECT_EQ(testing::fileBytes(dir / "OLD.DBF")[1], 126);
  {
    // Pack is checked apart from append, since it must also keep the older year form.
    auto table = Table::open(dir / "OLD.DBF", {.mode = OpenMode::Exclusive});
    table->pack();
  }
  engineSettings().today = nullptr;
  EXPECT_EQ(testing::fileBytes(dir / "OLD.DBF")[1], 126);
  EXPECT_EQ(Table::open(dir / "OLD.DBF")->lastUpdate(), *Date::fromYmd(2026, 12, 22));
}

TEST(OlderTable, Version83ReadsItsDbtMemo) {
  testing::TempDir dir;
  testing::writeFileBytes(
      dir / "D.DBF", olderTable(0x83, {{"NAME", 'C', 5, 0}, {"NOTES", 'M', 10, 0}},
                                {" one           1", std::string(" two") + std::string(12, ' ')}));
  // Block 1 starts at byte 512, right after this header block, and its text runs up to the two
  // 0x1A bytes. The second record's pointer is all spaces, which reads as an empty memo.
  Bytes dbt(512, 0);
  dbt[0] = 2;
  put(dbt, "text of a dbt memo");
  dbt.push_back(0x1A);
  dbt.push_back(0x1A);
  testing::writeFileBytes(dir / "D.DBT", dbt);
  auto table = Table::open(dir / "D.DBF");
  EXPECT_EQ(table->text("NOTES"), "text of a dbt memo");
  table->skip();
  EXPECT_EQ(table->text("NOTES"), "");
  // Memos of this kind can be read but not replaced.
  EXPECT_THROW(table->replace("NOTES", std::string("new")), EngineError);
}

TEST(OlderTable, VersionF5ReadsAndWritesTenDigitMemoPointers) {
  testing::TempDir dir;
  testing::writeFileBytes(
      dir / "F.DBF", olderTable(0xF5, {{"NAME", 'C', 5, 0}, {"NOTES", 'M', 10, 0}},
                                {" one           8", std::string("*two") + std::string(12, ' ')}));
  // Header numbers are big-endian: next free block 9, block size 64. Block 8 therefore starts at 8
  // * 64 = 512, and the file ends at 576, where block 9 will begin.
  Bytes fpt(512, 0);
  fpt[3] = 9;
  fpt[7] = 64;
  // Block type 1, then the length 5, both as four big-endian bytes ahead of the text.
  Bytes block = {0, 0, 0, 1, 0, 0, 0, 5};
  fpt.insert(fpt.end(), block.begin(), block.end());
  put(fpt, "first");
  fpt.resize(576, 0);
  testing::writeFileBytes(dir / "F.FPT", fpt);
  {
    auto table = Table::open(dir / "F.DBF", {OpenMode::Exclusive});
    EXPECT_EQ(table->text("NOTES"), "first");
    table->replace("NOTES", std::string(100, 'x'));
    const Field& notes = table->field("NOTES");
    const auto pointer = table->record().bytes.subspan(notes.offset, 10);
    // The new value goes to next-free block 9, and its number is right-aligned with spaces in the
    // ten-character pointer.
    EXPECT_EQ(std::string(pointer.begin(), pointer.end()), "         9");
    table->pack();
    EXPECT_EQ(table->recordCount(), 1u);
    EXPECT_EQ(table->version(), 0xF5);
  }
  auto table = Table::open(dir / "F.DBF");
  EXPECT_EQ(table->text("NOTES"), std::string(100, 'x'));
  // Pack dropped the deleted record and moved the surviving memo from block 9 back to 8, the first
  // block after the header.
  const auto pointer = table->record().bytes.subspan(table->field("NOTES").offset, 10);
  EXPECT_EQ(std::string(pointer.begin(), pointer.end()), "         8");
}

}  // namespace
}  // namespace voltrell::engine

namespace voltrell::engine {
namespace {

// A 0x32 table with V(10) nullable and Q(6): _NullFlags bit 0 is V's length bit, bit 1 its
// null bit, bit 2 Q's length bit.
TEST(VarLengthFields, ReadByTheirLengthBitsAndWrittenBack) {
  testing::TempDir dir;
  Bytes b(32, 0);
  b[0] = 0x32;
  b[4] = 2;
  // 296 is the 32-byte header start, the terminator and a 263-byte backlink area; the three
  // descriptors add 96.
  const int headerLength = 296 + 3 * 32;
  b[8] = static_cast<std::uint8_t>(headerLength);
  b[9] = static_cast<std::uint8_t>(headerLength >> 8);
  b[10] = 1 + 10 + 6 + 1;
  // Appends to b at once, so the calls must follow the field order. Unlike in olderTable, the
  // displacement is real here.
  auto descriptor = [&](const std::string& name, char type, int displacement, int length,
                        std::uint8_t flags) {
    Bytes d(32, 0);
    std::copy(name.begin(), name.end(), d.begin());
    d[11] = static_cast<std::uint8_t>(type);
    d[12] = static_cast<std::uint8_t>(displacement);
    d[16] = static_cast<std::uint8_t>(length);
    d[18] = flags;
    b.insert(b.end(), d.begin(), d.end());
  };
  descriptor("V", 'V', 1, 10, 0x02);
  descriptor("Q", 'Q', 11, 6, 0x04);
  descriptor("_NullFlags", '0', 17, 1, 0x05);
  b.push_back(0x0D);
  b.resize(headerLength, 0);
  // V holds abc with its length 3 in the field's last byte, as bit 0 is set. Bit 2 is clear, so Q
  // uses all six bytes as data.
  Bytes first = {' ', 'a', 'b', 'c', ' ', ' ', ' ', ' ', ' ', ' ', 3, 1, 2, 3, 4, 5, 6, 0x01};
  // 0x06 sets V's null bit and Q's length bit; Q's last byte is 1, leaving the single byte 9 as
  // its value.
  Bytes second = {' ', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 1, 0x06};
  b.insert(b.end(), first.begin(), first.end());
  b.insert(b.end(), second.begin(), second.end());
  b.push_back(0x1A);
  testing::writeFileBytes(dir / "VQ.DBF", b);

  auto table = Table::open(dir / "VQ.DBF");
  EXPECT_EQ(table->get("V"), Value(std::string("abc")));
  EXPECT_EQ(table->get("Q"), Value(std::string("\x01\x02\x03\x04\x05\x06", 6)));
  table->skip();
  EXPECT_TRUE(table->isNull("V"));
  EXPECT_EQ(table->get("Q"), Value(std::string("\x09", 1)));
  // One write covers three changes: V stops being null and fills its width, leaving no room for a
  // length byte, while Q stays shorter than its field.
  table->replace({{"V", std::string("0123456789")}, {"Q", std::string("xy")}});
  table.reset();
  auto reopened = Table::open(dir / "VQ.DBF");
  reopened->go(2);
  EXPECT_EQ(reopened->get("V"), Value(std::string("0123456789")));
  EXPECT_EQ(reopened->get("Q"), Value(std::string("xy")));
  EXPECT_EQ(reopened->record().bytes[17], 0x04);  // V full width and not NULL; Q shorter
}

}  // namespace
}  // namespace voltrell::engine
