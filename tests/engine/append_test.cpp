// An append with its values writes what an append of a blank record followed by a replace
// of those values writes (table and memo bytes alike) and keeps every tag right, on the
// foreign table with an autoincrement field, a nullable field, memos and twelve tags; a value
// it refuses, or a failed write, appends nothing.

#include <gtest/gtest.h>

#include "engine/error.h"
#include "engine/io/faulty_file_system.h"
#include "engine/table.h"
#include "engine/table_index.h"
#include "support/test_support.h"

namespace voltrell::engine {
namespace {

using Values = std::vector<std::pair<std::string, Value>>;

// Opens the table afresh, so the check works on what is in the files and not on what an earlier
// Table object held. An empty result means that the index agrees with the records.
std::vector<std::string> indexProblems(const std::filesystem::path& path) {
  auto table = Table::open(path, {OpenMode::Shared, true});
  return testing::indexProblems(*table, path.parent_path() / "edge.cdx");
}

struct AppendCase {
  const char* name;
  Values values;
};

// "name" in lower case must find the field NAME. PIC is given its length of 10 because its first
// byte is zero, where a plain C string would end: 3 bytes and then the 7 of " binary".
const AppendCase kCases[] = {
    {"Blank", {}},
    {"EveryField",
     {{"name", std::string("Appended in one write")},
      {"EDATE", *Date::fromYmd(2024, 2, 29)},
      {"PERIOD", 12.0},
      {"READING", -3.25},
      {"NREAD", Null{}},
      {"FLAG", true},
      {"QTY", std::int64_t{-7}},
      {"NOTES", std::string(150, 'm')},
      {"PIC", std::string("\x00\xff\x1a binary", 10)}}},
    {"GivenIdEmptyMemoAndNull",
     {{"ID", std::int64_t{9000}},
      {"NAME", std::string("AAA")},
      {"NOTES", std::string()},
      {"PIC", std::string()},
      {"NREAD", 1.5}}},
};

class AppendWithValues : public ::testing::TestWithParam<std::tuple<AppendCase, OpenMode>> {
 protected:
  void SetUp() override {
    // Both tables are written under the same fixed date, so no byte that depends on today can
    // differ between them.
    engineSettings().today = [] { return *Date::fromYmd(2025, 6, 1); };
  }
  // The settings outlive the test, so the defaults are put back for the tests that follow.
  void TearDown() override { engineSettings() = {}; }
  testing::TempDir twoSteps, oneStep;
};

TEST_P(AppendWithValues, WritesWhatAppendBlankAndReplaceWrite) {
  const auto& [c, mode] = GetParam();
  const auto expectedPath = testing::copyForeignTable("edge", twoSteps.path());
  const auto path = testing::copyForeignTable("edge", oneStep.path());
  {
    auto expected = Table::open(expectedPath, {mode});
    auto table = Table::open(path, {mode});
    expected->setOrder("NAME");
    table->setOrder("NAME");
    // The second round appends the same values to files that the first has already made longer.
    for (int round = 0; round < 2; ++round) {
      expected->appendBlank();
      expected->replace(c.values);
      table->append(c.values);
      EXPECT_EQ(table->recno(), expected->recno());
      // Where the case gives no ID, this compares the autoincrement values the two ways have
      // handed out.
      EXPECT_EQ(table->get("ID"), expected->get("ID"));
      EXPECT_EQ(table->text("NOTES"), expected->text("NOTES"));
    }
  }
  // Both tables were closed at the end of the block above, so the files are complete here. The
  // index is compared with its records and not byte by byte, since going through a blank record
  // may fill its pages differently.
  EXPECT_EQ(testing::fileBytes(path), testing::fileBytes(expectedPath));
  EXPECT_EQ(testing::fileBytes(oneStep / "edge.fpt"), testing::fileBytes(twoSteps / "edge.fpt"));
  EXPECT_EQ(indexProblems(path), std::vector<std::string>{});
}

// Three cases in two modes make six tests, with names such as Blank_Shared.
INSTANTIATE_TEST_SUITE_P(Cases, AppendWithValues,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(OpenMode::Shared,
                                                              OpenMode::Exclusive)),
                         [](const auto& row) {
                           return std::string(std::get<0>(row.param).name) +
                                  (std::get<1>(row.param) == OpenMode::Shared ? "_Shared"
                                                                              : "_Exclusive");
                         });

TEST(AppendRefused, AValueThatDoesNotFitAppendsNothing) {
  testing::TempDir dir;
  const auto path = testing::copyForeignTable("edge", dir.path());
  const auto before = testing::fileBytes(path);
  const auto memoBefore = testing::fileBytes(dir / "edge.fpt");
  const auto indexBefore = testing::fileBytes(dir / "edge.cdx");
  auto table = Table::open(path);
  // In the first two rows a good memo comes before the value that is refused (61 characters for
  // NAME, an unknown field), so a memo written before all values are checked would show up in the
  // memo file. The third gives a number to a memo field.
  for (const Values& values :
       {Values{{"NOTES", std::string("kept?")}, {"NAME", std::string(61, 'x')}},
        Values{{"NOTES", std::string("kept?")}, {"NOSUCH", std::string("x")}},
        Values{{"NOTES", std::int64_t{1}}}}) {
    EXPECT_THROW(table->append(values), EngineError);
  }
  EXPECT_EQ(table->recordCount(), 600u);
  // Closing the table first makes sure that anything it still had to write is in the files when
  // they are compared.
  table.reset();
  EXPECT_EQ(testing::fileBytes(path), before);
  EXPECT_EQ(testing::fileBytes(dir / "edge.fpt"), memoBefore);
  EXPECT_EQ(testing::fileBytes(dir / "edge.cdx"), indexBefore);
}

// A short write at any step of an append in the table file leaves its bytes as they were,
// the autoincrement counter in its descriptor included: the next append takes the same value.
TEST(AppendFailure, LeavesTheTableAndItsAutoIncrementCounterAsBefore) {
  testing::TempDir dir;
  testing::copyForeignTable("edge", dir.path());
  // The bytes of the whole copy are kept in memory, so that each round can start from the same
  // files.
  std::vector<std::pair<std::filesystem::path, std::vector<std::uint8_t>>> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    files.emplace_back(entry.path(), testing::fileBytes(entry.path()));
  const auto path = dir / "edge.dbf";
  const auto before = testing::fileBytes(path);
  int failures = 0;
  // The fault moves one step further each round, until an append gets through without meeting it
  // and the loop ends; 40 is just an upper bound.
  for (int step = 0; step < 40; ++step) {
    for (const auto& [file, bytes] : files) testing::writeFileBytes(file, bytes);
    // Declared before the table, which is given a pointer to it and must be destroyed first.
    io::FaultyFileSystem fs;
    auto table = Table::open(path, {OpenMode::Shared, false, &fs});
    fs.arm(io::Fault::ShortWrite, step, false, ".dbf");
    try {
      table->append({{"NAME", std::string("FAILS")}, {"NOTES", std::string("memo")}});
    } catch (const EngineError&) {
      ++failures;
      table.reset();
      EXPECT_EQ(testing::fileBytes(path), before) << "step " << step;
      // Opened without the faulty file system, so this append can succeed and show which value the
      // counter gives next.
      table = Table::open(path);
      table->append({});
      EXPECT_EQ(table->get("ID"), Value(std::int64_t{601})) << "step " << step;
      continue;
    }
    break;
  }
  // Without this the test would pass even if the fault had never struck.
  EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace voltrell::engine
