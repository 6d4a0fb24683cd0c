// A writer killed inside the write of a record that crosses a 4 KiB page of the table file
// (the kernel stops such a write between its pages) leaves no half-old, half-new record: the
// next opening puts the old record back from the undo file, and the tags agree with it.

#include <gtest/gtest.h>

#include <fstream>

#include "engine/io/byte_order.h"
#include "engine/io/faulty_file_system.h"
#include "engine/table.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace voltrell::engine {
namespace {

using testing::forkChild;
using testing::waitChild;

constexpr int kRecords = 40;

// Each field says which write it came from: N, the name, the date and the memo agree.
std::vector<std::pair<std::string, Value>> valuesOf(int write) {
  return {{"N", static_cast<double>(write)},
          {"NAME", "Name of write " + std::to_string(write)},
          {"PAD", "Padding of write " + std::to_string(write) + std::string(150, '.')},
          {"EDATE", *Date::fromYmd(2020, 1 + write % 12, 1 + write % 28)},
          {"NOTES", "memo of write " + std::to_string(write)}};
}

void expectFromOneWrite(Table& table) {
  const int write = static_cast<int>(table.number("N"));
  for (const auto& [field, value] : valuesOf(write)) {
    if (field == "N") continue;
    if (field == "EDATE") {
      EXPECT_EQ(table.date("EDATE"), std::get<Date>(value)) << "record " << table.recno();
    } else {
      const std::string& text = std::get<std::string>(value);
      EXPECT_EQ(table.text(field).substr(0, text.size()), text) << "record " << table.recno();
    }
  }
}

// The first record whose bytes span two pages of the file.
std::uint32_t firstCrossingRecord(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> head(12);
  in.read(reinterpret_cast<char*>(head.data()), 12);
  const std::uint32_t headerLength = io::getLe(head, 8, 2);
  const std::uint32_t recordLength = io::getLe(head, 10, 2);
  for (std::uint32_t n = 1;; ++n) {
    const std::uint64_t at = headerLength + (n - 1) * static_cast<std::uint64_t>(recordLength);
    if (at / 4096 != (at + recordLength - 1) / 4096) return n;
  }
}

class TornRecord : public ::testing::TestWithParam<OpenMode> {};

// Write k of the replace that matches the table's name (its undo slot, the record, the slot's
// emptying, the header) is the one the writer dies inside, for every k until the replace gets
// through.
TEST_P(TornRecord, AReplaceKilledInsideAnyOfItsTableWritesLeavesTheRecordOldOrNew) {
  testing::TempDir dir;
  const auto path = dir / "T.DBF";
  {
    auto table = Table::create(path, {{"N", FieldType::Numeric, 8},
                                      {"NAME", FieldType::Character, 40},
                                      {"EDATE", FieldType::Date, 8},
                                      {"PAD", FieldType::Character, 200},
                                      {"NOTES", FieldType::Memo}});
    for (int n = 1; n <= kRecords; ++n) table->append(valuesOf(n));
    table->createTag({"N", "N", ""});
    table->createTag({"WHEN", "DTOS(EDATE)+STR(N,8)", ""});
    table->createTag({"NAME", "NAME", "", true});
  }
  const std::uint32_t victim = firstCrossingRecord(path);
  ASSERT_LT(victim, static_cast<std::uint32_t>(kRecords));
  testing::TempDir saved;
  for (const char* ext : {".DBF", ".FPT", ".CDX"})
    std::filesystem::copy_file(dir / ("T" + std::string(ext)), saved / ("T" + std::string(ext)));

  int tornBefore = 0;
  for (int k = 0;; ++k) {
    SCOPED_TRACE("killed inside table write " + std::to_string(k));
    std::filesystem::remove(dir / "T.DBF.undo");
    for (const char* ext : {".DBF", ".FPT", ".CDX"})
      std::filesystem::copy_file(saved / ("T" + std::string(ext)), dir / ("T" + std::string(ext)),
                                 std::filesystem::copy_options::overwrite_existing);
    pid_t child = forkChild([&] {
      io::FaultyFileSystem dying;
      auto table = Table::open(path, {.mode = GetParam(), .fileSystem = &dying});
      table->go(victim);
      dying.arm(io::Fault::KillInsideWrite, k, false, "T.DBF");
      table->replace(valuesOf(1000 + static_cast<int>(victim)));
    });
    const int exit = waitChild(child);
    if (exit == 0) break;
    ASSERT_EQ(exit, -1) << "the writer failed instead of dying";
    ASSERT_LT(k, 20) << "the replace never got through";

    auto table = Table::open(path);
    table->go(victim);
    const int write = static_cast<int>(table->number("N"));
    EXPECT_TRUE(write == static_cast<int>(victim) || write == 1000 + static_cast<int>(victim))
        << write;
    expectFromOneWrite(*table);
    tornBefore += table->repairNotice().find("put back") != std::string::npos ? 1 : 0;
    EXPECT_EQ(testing::indexProblems(*table, dir / "T.CDX"), std::vector<std::string>{});
    for (std::uint32_t n = 1; n <= static_cast<std::uint32_t>(kRecords); ++n) {
      table->go(n);
      if (n != victim) {
        EXPECT_EQ(table->number("N"), static_cast<double>(n));
      }
      expectFromOneWrite(*table);
    }
  }
  // At least the kill inside the record's own write needed its old bytes back.
  EXPECT_GE(tornBefore, 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, TornRecord,
                         ::testing::Values(OpenMode::Shared, OpenMode::Exclusive),
                         [](const auto& mode) {
                           return mode.param == OpenMode::Shared ? "Shared" : "Exclusive";
                         });

}  // namespace
}  // namespace voltrell::engine
