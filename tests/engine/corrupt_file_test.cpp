// Damaged, truncated or foreign files give a clear EngineError (never a crash, a loop or
// garbage); the damage a reader must tolerate is tolerated. Ends with a seeded mutation
// fuzz over the table header, the records and the memo file.

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "engine/error.h"
#include "engine/table.h"
#include "support/test_support.h"

namespace voltrell::engine {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Opens the table and reads every field of every record; returns the records seen.
std::uint32_t readEverything(const std::filesystem::path& path) {
  auto table = Table::open(path, {OpenMode::Shared, true});
  std::uint32_t seen = 0;
  for (table->goTop(); !table->eof() && seen <= table->recordCount(); table->skip()) {
    ++seen;
    for (const Field& f : table->fields()) {
      if (f.isSystem()) continue;
      table->get(f.name);
      table->text(f.name);
    }
  }
  return seen;
}

// A small table: C, D, N nullable, L, M; 3 records, each with a memo. Header 456 bytes,
// records of 29 bytes; the first memo is at block 8 of the .FPT.
void writeSample(const std::filesystem::path& dir) {
  auto table = Table::create(dir / "S.DBF", {{"CODE", FieldType::Character, 5},
                                             {"WHEN", FieldType::Date},
                                             {"N", FieldType::Numeric, 5, 1, true},
                                             {"OK", FieldType::Logical},
                                             {"NOTES", FieldType::Memo}});
  for (int i = 0; i < 3; ++i) {
    table->appendBlank();
    table->replace({{"CODE", std::string("C") + std::to_string(i)},
                    {"WHEN", *Date::fromYmd(2024, 1, 1 + i)},
                    {"N", 1.5 * i},
                    {"OK", i % 2 == 0},
                    {"NOTES", std::string(40 + 30 * i, 'm')}});
  }
}

constexpr std::size_t kHeader = 296 + 6 * 32;      // five fields and _NullFlags
constexpr std::size_t kNotes = 1 + 5 + 8 + 5 + 1;  // offset of NOTES in a record

struct Damage {
  std::string name;
  bool memoFile;  // damage the .FPT instead of the .DBF
  std::function<void(Bytes&)> apply;
  int error;  // expected error number; 0: the file is read, with `records` records
  std::uint32_t records = 0;
};

void setLe(Bytes& b, std::size_t at, std::uint32_t v, int width) {
  for (int i = 0; i < width; ++i)
    b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

class DamagedFile : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedFile, GivesAClearErrorOrIsTolerated) {
  const Damage& d = GetParam();
  testing::TempDir dir;
  writeSample(dir.path());
  const auto target = dir / (d.memoFile ? "S.FPT" : "S.DBF");
  Bytes bytes = testing::fileBytes(target);
  d.apply(bytes);
  testing::writeFileBytes(target, bytes);
  if (d.error == 0) {
    EXPECT_EQ(readEverything(dir / "S.DBF"), d.records);
    return;
  }
  try {
    readEverything(dir / "S.DBF");
    FAIL() << "no error";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.number(), d.error) << e.what();
    EXPECT_NE(e.detail().find("S."), std::string::npos) << "names the file: " << e.what();
  }
}

const int kNotATable = static_cast<int>(ErrorNumber::NotATable);
const int kMemo = static_cast<int>(ErrorNumber::MemoCorrupt);

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFile,
    ::testing::Values(
        Damage{"TruncatedInsideTheHeader", false, [](Bytes& b) { b.resize(10); }, kNotATable},
        Damage{"TruncatedInsideTheDescriptors", false, [](Bytes& b) { b.resize(100); }, kNotATable},
        Damage{"UnknownVersion", false, [](Bytes& b) { b[0] = 0x99; }, kNotATable},
        Damage{"HeaderLengthPastTheEnd", false, [](Bytes& b) { setLe(b, 8, 60000, 2); },
               kNotATable},
        Damage{"HeaderLengthTooSmall", false, [](Bytes& b) { setLe(b, 8, 20, 2); }, kNotATable},
        Damage{"RecordLengthDisagrees", false, [](Bytes& b) { setLe(b, 10, 30, 2); }, kNotATable},
        Damage{"RecordLengthZero", false, [](Bytes& b) { setLe(b, 10, 0, 2); }, kNotATable},
        Damage{"UnknownFieldType", false, [](Bytes& b) { b[32 + 11] = 'Z'; }, kNotATable},
        Damage{"DateOfNineBytes", false, [](Bytes& b) { b[64 + 16] = 9; }, kNotATable},
        Damage{"NoTerminator", false,
               [](Bytes& b) { std::fill(b.begin() + 224, b.begin() + kHeader, 'A'); }, kNotATable},
        Damage{"FieldWithoutName", false, [](Bytes& b) { b[32] = 0; }, kNotATable},
        Damage{"NullFlagsMissing", false,
               [](Bytes& b) {
                 b[192 + 11] = 'C';
                 b[192 + 0] = 'X';
               },
               kNotATable},
        Damage{"MemoPointerPastTheEnd", false,
               [](Bytes& b) { setLe(b, kHeader + kNotes, 5000, 4); }, kMemo},
        Damage{"MemoPointerInsideTheHeader", false,
               [](Bytes& b) { setLe(b, kHeader + kNotes, 3, 4); }, kMemo},
        Damage{"MemoBlockSizeZero", true,
               [](Bytes& b) {
                 b[6] = 0;
                 b[7] = 0;
               },
               kMemo},
        Damage{"MemoHeaderTruncated", true, [](Bytes& b) { b.resize(100); }, kMemo},
        Damage{"MemoNextFreeInsideTheHeader", true, [](Bytes& b) { b[3] = 2; }, kMemo},
        Damage{"MemoLengthPastTheEndIsClipped", true, [](Bytes& b) { b[512 + 4] = 0x7F; }, 0, 3},
        Damage{"CountLargerThanTheFile", false, [](Bytes& b) { setLe(b, 4, 1000, 4); }, 0, 3},
        Damage{"TrailingPartialRecord", false, [](Bytes& b) { b.resize(kHeader + 2 * 29 + 7); }, 0,
               2},
        Damage{"NoEndOfFileMarker", false, [](Bytes& b) { b.pop_back(); }, 0, 3},
        Damage{"OddDeletionFlagMeansLive", false, [](Bytes& b) { b[kHeader] = 'X'; }, 0, 3}),
    [](const ::testing::TestParamInfo<Damage>& row) { return row.param.name; });

// A table cut short inside its last record holds the whole records before the cut: a walk
// ends cleanly after them, and an append lands right after them, in either use.
TEST(TruncatedTable, CountsTheWholeRecordsAndAppendsRightAfterThem) {
  for (OpenMode mode : {OpenMode::Shared, OpenMode::Exclusive}) {
    SCOPED_TRACE(mode == OpenMode::Shared ? "shared" : "exclusive");
    testing::TempDir dir;
    writeSample(dir.path());
    Bytes bytes = testing::fileBytes(dir / "S.DBF");
    const std::size_t record = bytes[10] | std::size_t{bytes[11]} << 8;
    bytes.resize(kHeader + 2 * record + record / 2);
    testing::writeFileBytes(dir / "S.DBF", bytes);
    {
      auto table = Table::open(dir / "S.DBF", {mode});
      EXPECT_EQ(table->recordCount(), 2u);
      std::string codes;
      for (table->goTop(); !table->eof(); table->skip()) codes += table->text("CODE");
      EXPECT_EQ(codes, "C0   C1   ");
      table->append({{"CODE", std::string("NEW")}});
      EXPECT_EQ(table->recno(), 3u);
    }
    EXPECT_EQ(std::filesystem::file_size(dir / "S.DBF"), kHeader + 3 * record + 1);
    auto table = Table::open(dir / "S.DBF");
    ASSERT_EQ(table->recordCount(), 3u);
    table->go(2);
    EXPECT_EQ(table->text("NOTES"), std::string(70, 'm'));
    table->go(3);
    EXPECT_EQ(table->text("CODE"), "NEW  ");
    EXPECT_EQ(table->text("NOTES"), "");
  }
}

TEST(MutationFuzz, DamagedHeadersRecordsAndMemosNeverCrashOrLoop) {
  testing::TempDir dir;
  writeSample(dir.path());
  const Bytes table = testing::fileBytes(dir / "S.DBF");
  const Bytes memo = testing::fileBytes(dir / "S.FPT");
  std::mt19937 random(20240315);
  int errors = 0;
  const int rounds = 3000;
  for (int round = 0; round < rounds; ++round) {
    Bytes t = table;
    Bytes m = memo;
    const bool onMemo = random() % 3 == 0;
    Bytes& target = onMemo ? m : t;
    const int flips = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < flips; ++i) {
      // Mostly the header and the first block; sometimes anywhere.
      std::size_t span = random() % 4 == 0
                             ? target.size()
                             : std::min<std::size_t>(target.size(), onMemo ? 600 : 40);
      std::size_t at = random() % span;
      target[at] = random() % 2 ? static_cast<std::uint8_t>(random())
                                : static_cast<std::uint8_t>(target[at] ^ (1u << (random() % 8)));
    }
    if (random() % 8 == 0) target.resize(random() % target.size());
    testing::writeFileBytes(dir / "S.DBF", t);
    testing::writeFileBytes(dir / "S.FPT", m);
    try {
      readEverything(dir / "S.DBF");
    } catch (const EngineError&) {
      ++errors;
    }
  }
  EXPECT_GT(errors, 0);
  EXPECT_LT(errors, rounds);
}

}  // namespace
}  // namespace voltrell::engine
