// Files the engine writes, byte for byte: a one-record table with a memo and a nullable
// field, its memo file, and the header after appends, deletion and an emptied memo.

#include <gtest/gtest.h>

#include "engine/table.h"
#include "support/test_support.h"

namespace voltrell::engine {
namespace {

using testing::fileBytes;
using testing::fromHex;

// Fixture for comparing whole files: it fixes the engine's idea of today and writes the same
// one-record table for every test, so that the expected bytes can be constants. Tests that read
// the finished file must first let the table go, since closing it completes the header.
class WrittenBytes : public ::testing::Test {
 protected:
  void SetUp() override {
    // The day goes into header bytes 1 to 3 as year within the century, month and day: 2024-03-15
    // becomes 18 03 0F.
    engineSettings().today = [] { return *Date::fromYmd(2024, 3, 15); };
  }
  // The settings outlive a test, so they are put back to their defaults; otherwise the fixed day
  // would leak into later tests of the same process.
  void TearDown() override { engineSettings() = {}; }

  // Returns the table still open. A caller that ignores the result destroys it at the end of that
  // statement, which closes the files before they are read; a caller that keeps it sees the files
  // as they are during use. The name given as "assetno" is expected in upper case on disk.
  std::unique_ptr<Table> workedExample() {
    auto table = Table::create(dir / "ASSET.DBF", {{"ID", FieldType::Integer},
                                                   {"assetno", FieldType::Character, 10},
                                                   {"TESTED", FieldType::Date},
                                                   {"PASSED", FieldType::Logical},
                                                   {"READING", FieldType::Numeric, 6, 2, true},
                                                   {"NOTES", FieldType::Memo}});
    table->appendBlank();
    table->replace({{"ID", std::int64_t{1}},
                    {"ASSETNO", std::string("PAT-000123")},
                    {"TESTED", *Date::fromYmd(2024, 3, 15)},
                    {"PASSED", true},
                    {"READING", 0.35},
                    {"NOTES", std::string("Tested OK, no faults")}});
    return table;
  }

  // The finished ASSET.DBF: 32 bytes of header, seven descriptors of 32 bytes (six declared fields
  // and _NullFlags), the 0D that ends them, padding, one record and the end marker 1A.
  static std::vector<std::uint8_t> expectedTable() {
    std::vector<std::uint8_t> bytes = fromHex(
        "30 18 03 0F 01 00 00 00 08 02 23 00 00 00 00 00"
        "00 00 00 00 00 00 00 00 00 00 00 00 02 03 00 00"
        "49 44 00 00 00 00 00 00 00 00 00 49 01 00 00 00 04 00 04 00 00 00 00 00 00 00 00 00 00 00 "
        "00 00"
        "41 53 53 45 54 4E 4F 00 00 00 00 43 05 00 00 00 0A 00 00 00 00 00 00 00 00 00 00 00 00 00 "
        "00 00"
        "54 45 53 54 45 44 00 00 00 00 00 44 0F 00 00 00 08 00 00 00 00 00 00 00 00 00 00 00 00 00 "
        "00 00"
        "50 41 53 53 45 44 00 00 00 00 00 4C 17 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 "
        "00 00"
        "52 45 41 44 49 4E 47 00 00 00 00 4E 18 00 00 00 06 02 02 00 00 00 00 00 00 00 00 00 00 00 "
        "00 00"
        "4E 4F 54 45 53 00 00 00 00 00 00 4D 1E 00 00 00 04 00 00 00 00 00 00 00 00 00 00 00 00 00 "
        "00 00"
        "5F 4E 75 6C 6C 46 6C 61 67 73 00 30 22 00 00 00 01 00 05 00 00 00 00 00 00 00 00 00 00 00 "
        "00 00"
        "0D");
    // 32 + 7 * 32 + 1 = 257 bytes so far; 263 zeros bring the header to 520, the 08 02 (low byte
    // first) at its bytes 8 and 9.
    bytes.resize(bytes.size() + 263, 0);
    // 35 record bytes and the end marker. Within the record READING lies at 24 to 29, the memo's
    // block number at 30 to 33 and the null bits at 34. Block 8 of 64 bytes starts at 512 in the
    // memo file.
    auto record = fromHex(
        "20 01 00 00 00 50 41 54 2D 30 30 30 31 32 33 32"
        "30 32 34 30 33 31 35 54 20 20 30 2E 33 35 08 00"
        "00 00 00 1A");
    bytes.insert(bytes.end(), record.begin(), record.end());
    return bytes;
  }

  testing::TempDir dir;
};

// The worked example's bytes, except header byte 28: 0x02 (memo) as long as no tag exists.
TEST_F(WrittenBytes, TableWithMemoAndNullableFieldMatchesHandComputedBytes) {
  // The returned table is dropped here, so it is closed before the file is read.
  workedExample();
  auto bytes = fileBytes(dir / "ASSET.DBF");
  // 520 header + 35 record + 1 end marker. Checked apart from the contents, so that a wrong length
  // is reported plainly.
  EXPECT_EQ(bytes.size(), 556u);
  EXPECT_EQ(bytes, expectedTable());
}

TEST_F(WrittenBytes, MemoFileMatchesHandComputedBytes) {
  workedExample();
  // Nine blocks of 64 bytes: eight are taken up by the 512-byte header and one by the memo. The
  // next free block is therefore 9.
  std::vector<std::uint8_t> expected(576, 0);
  auto head = fromHex("00 00 00 09 00 00 00 40");
  std::copy(head.begin(), head.end(), expected.begin());
  // Numbers in the memo file have the high byte first: type 1 for text, then the length 0x14 = 20.
  // With these 8 bytes the text starts at 520 and ends at 540, well inside its block.
  auto block = fromHex("00 00 00 01 00 00 00 14");
  std::copy(block.begin(), block.end(), expected.begin() + 512);
  std::string text = "Tested OK, no faults";
  std::copy(text.begin(), text.end(), expected.begin() + 520);
  EXPECT_EQ(fileBytes(dir / "ASSET.FPT"), expected);
}

TEST_F(WrittenBytes, NullValueSetsItsBitAndBlanksTheField) {
  auto table = workedExample();
  table->replace("READING", Null{});
  auto bytes = fileBytes(dir / "ASSET.DBF");
  // Offset of record 1, equal to the header length; the field offsets below are added to it.
  const std::size_t record = 520;
  EXPECT_EQ(std::string(bytes.begin() + record + 24, bytes.begin() + record + 30), "      ");
  // READING is the one nullable field, so it owns the lowest bit of the null byte.
  EXPECT_EQ(bytes[record + 34], 0x01);
  EXPECT_TRUE(table->isNull("READING"));
}

// Bytes `from` up to but not including `to`; the file must be at least `to` bytes long. The calls
// with 1 and 28 leave out the type byte 0 and the flags byte 28.
std::vector<std::uint8_t> headerBytes(const std::filesystem::path& path, int from, int to) {
  const auto bytes = fileBytes(path);
  return {bytes.begin() + from, bytes.begin() + to};
}

// In exclusive use the count and date stay in memory, under the mark in bytes 16..19, until
// the close; in shared use they follow every append.
TEST_F(WrittenBytes, HeaderCountDateAndEndMarkerAfterAppends) {
  const auto path = dir / "ASSET.DBF";
  auto table = workedExample();
  // The day changes while the table is open, so the header shows whether a date was written at the
  // append or at the close.
  engineSettings().today = [] { return *Date::fromYmd(2025, 12, 31); };
  table->appendBlank();
  auto bytes = fileBytes(path);
  // Both records are already in the file, 520 + 70 + 1 = 591 bytes, although the count in the
  // header checked next is still 0.
  ASSERT_EQ(bytes.size(), 520u + 2 * 35 + 1);
  EXPECT_EQ(headerBytes(path, 1, 28), fromHex("18 03 0F 00 00 00 00 08 02 23 00 00 00 00 00"
                                              "41 50 4E 44 00 00 00 00 00 00 00 00"));
  EXPECT_EQ(bytes.back(), 0x1A);
  // A blank record: blanks, the empty date, a blank logical, zero binary fields.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 555, bytes.begin() + 590),
            fromHex("20 00 00 00 00 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20"
                    "20 20 20 20 20 20 00 00 00 00 00"));
  table->go(1);
  table->deleteRecord();
  // An empty text gives up the memo block: the block number in bytes 30 to 33 of the record goes
  // from 8 to 0.
  table->replace("NOTES", std::string());
  bytes = fileBytes(path);
  EXPECT_EQ(bytes[520], '*');
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 520 + 30, bytes.begin() + 520 + 34),
            fromHex("00 00 00 00"));
  // Closing writes what was held back: the new day as 19 0C 1F and the count 2, and bytes 16 to 19
  // return to zero.
  table.reset();
  EXPECT_EQ(headerBytes(path, 1, 28), fromHex("19 0C 1F 02 00 00 00 08 02 23 00 00 00 00 00"
                                              "00 00 00 00 00 00 00 00 00 00 00 00"));

  // The table stays open for the checks that follow, so the count of 3 must have come from the
  // append itself and not from a close.
  table = Table::open(path, {OpenMode::Shared});
  table->appendBlank();
  EXPECT_EQ(headerBytes(path, 1, 28), fromHex("19 0C 1F 03 00 00 00 08 02 23 00 00 00 00 00"
                                              "00 00 00 00 00 00 00 00 00 00 00 00"));
  EXPECT_EQ(fileBytes(path).size(), 520u + 3 * 35 + 1);
}

}  // namespace
}  // namespace voltrell::engine
