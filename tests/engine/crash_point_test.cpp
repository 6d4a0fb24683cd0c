// Every state a kill could leave in the middle of a write, opened afterwards: a replace leaves
// each record with its old fields and old memos or its new fields and new memos, in shared and
// exclusive use; reindex and tag changes leave the old index or the new one, whole, with no
// staging file after the next opening and every tag agreeing with the records; appends in
// exclusive use, whose count the header gets only at the close, leave every append that returned
// and no torn record, whichever way the table is opened next.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/table.h"
#include "support/crash_points.h"
#include "support/test_support.h"

namespace voltrell::engine {
namespace {

using Values = std::vector<std::pair<std::string, Value>>;

std::string oldMemo(int n) {
  return "old memo " + std::to_string(n) + std::string(static_cast<std::size_t>(n * 30), 'o');
}

struct Replace {
  const char* name;
  std::string memo;  // the new memo of record 2, whose old one is oldMemo(2) (68 bytes)
  friend void PrintTo(const Replace& r, std::ostream* out) { *out << r.name; }
};

class KilledReplace : public ::testing::TestWithParam<std::tuple<Replace, OpenMode>> {
 protected:
  void SetUp() override {
    auto table = Table::create(dir / "K.DBF",
                               {{"CODE", FieldType::Character, 8}, {"NOTES", FieldType::Memo}});
    for (int n = 1; n <= 3; ++n)
      table->append({{"CODE", "OLD" + std::to_string(n)}, {"NOTES", oldMemo(n)}});
  }
  testing::TempDir dir;
  testing::TempDir states;
};

TEST_P(KilledReplace, LeavesTheRecordWithItsOldOrItsNewMemo) {
  const auto& [replace, mode] = GetParam();
  testing::CrashPoints fs(dir.path(), states.path(), false);
  {
    auto table = Table::open(dir / "K.DBF", {mode, false, &fs});
    table->go(2);
    fs.record(true);
    table->replace(Values{{"CODE", std::string("NEW2")}, {"NOTES", replace.memo}});
    table.reset();
    fs.keepState();  // after the close
  }
  ASSERT_GT(fs.states().size(), 1u);
  int sawNew = 0;
  for (const auto& state : fs.states()) {
    auto table = Table::open(state / "K.DBF", {mode});
    ASSERT_EQ(table->recordCount(), 3u) << state;
    table->go(2);
    const std::string code = table->text("CODE");
    const std::string memo = table->text("NOTES");
    if (code == "NEW2    ") {
      ++sawNew;
      EXPECT_EQ(memo, replace.memo) << "new fields with another memo in " << state;
    } else {
      EXPECT_EQ(code, "OLD2    ") << state;
      EXPECT_EQ(memo, oldMemo(2)) << "old fields with another memo in " << state;
    }
    // A memo written after the kill lands after every block a record points at.
    table->append({{"CODE", std::string("LATER")}, {"NOTES", std::string(300, 'l')}});
    for (int n : {1, 3}) {
      table->go(static_cast<std::uint32_t>(n));
      EXPECT_EQ(table->text("NOTES"), oldMemo(n)) << state;
    }
    table->go(2);
    EXPECT_EQ(table->text("NOTES"), memo) << state;
  }
  EXPECT_GT(sawNew, 0);
}

const Replace kReplaces[] = {
    {"FitsTheOldBlocks", std::string(40, 'f')},
    {"SameLength", std::string(68, 's')},
    {"Grows", std::string(700, 'g')},
    {"Empties", ""},
};

INSTANTIATE_TEST_SUITE_P(Memos, KilledReplace,
                         ::testing::Combine(::testing::ValuesIn(kReplaces),
                                            ::testing::Values(OpenMode::Shared,
                                                              OpenMode::Exclusive)),
                         [](const auto& row) {
                           return std::string(std::get<0>(row.param).name) +
                                  (std::get<1>(row.param) == OpenMode::Shared ? "_Shared"
                                                                              : "_Exclusive");
                         });

// Each tag's definition, one line each.
std::string definitions(Table& table) {
  std::string text;
  for (const TagInfo& tag : table.tags()) {
    text += tag.name + " " + tag.expression + " FOR " + tag.forClause +
            (tag.descending ? " DESC" : "") + (tag.unique ? " UNIQUE" : "") + " " +
            std::to_string(tag.keyLength) + "\n";
  }
  return text;
}

struct TagChange {
  const char* name;
  std::function<void(Table&)> run;
  bool indexed = true;  // the table has tags before the change
  friend void PrintTo(const TagChange& c, std::ostream* out) { *out << c.name; }
};

class KilledTagChange : public ::testing::TestWithParam<TagChange> {
 protected:
  void SetUp() override {
    auto table =
        Table::create(path, {{"CODE", FieldType::Character, 8}, {"NOTES", FieldType::Memo}});
    // Enough records for trees of two levels.
    for (int i = 1; i <= 150; ++i)
      table->append(
          {{"CODE", "K" + std::to_string(i * 37 % 150)}, {"NOTES", std::string(i % 5, 'n')}});
    if (!GetParam().indexed) return;
    table->createTag({"CODE", "CODE", "", false, false});
    table->createTag({"NOTED", "CODE", "!DELETED()", true, false});
    table->createTag({"FIRST", "LEFT(CODE,2)", "", false, true});
  }
  testing::TempDir dir;
  testing::TempDir states;
  std::filesystem::path path = dir / "T.DBF";
};

TEST_P(KilledTagChange, LeavesTheOldIndexOrTheNewOneAndNoStagingFile) {
  std::string before;
  std::string after;
  {
    auto table = Table::open(path, {OpenMode::Exclusive});
    before = definitions(*table);
  }
  testing::CrashPoints fs(dir.path(), states.path(), true);
  {
    auto table = Table::open(path, {OpenMode::Exclusive, false, &fs});
    fs.record(true);
    GetParam().run(*table);
    after = definitions(*table);
    fs.record(false);
  }
  ASSERT_NE(fs.states().size(), 0u);
  for (const auto& state : fs.states()) {
    auto table = Table::open(state / "T.DBF", {OpenMode::Exclusive});
    const std::string now = definitions(*table);
    EXPECT_TRUE(now == before || now == after) << state << ":\n" << now;
    if (!table->tags().empty()) {
      EXPECT_EQ(testing::indexProblems(*table, state / "T.CDX"), std::vector<std::string>{})
          << state;
    }
    for (const auto& entry : std::filesystem::directory_iterator(state))
      EXPECT_NE(entry.path().extension(), ".new") << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, KilledTagChange,
    ::testing::Values(TagChange{"Reindex", [](Table& table) { table.reindex(); }},
                      TagChange{"CreateTag",
                                [](Table& table) {
                                  table.createTag({"SHORT", "LEFT(CODE,3)", "", false, false});
                                }},
                      TagChange{"ReplaceTag",
                                [](Table& table) {
                                  table.createTag({"CODE", "UPPER(CODE)", "", true, false});
                                }},
                      TagChange{"DeleteTag", [](Table& table) { table.deleteTag("NOTED"); }},
                      TagChange{"FirstTag",
                                [](Table& table) {
                                  table.createTag({"CODE", "CODE", "", false, false});
                                },
                                false}),
    [](const auto& row) { return std::string(row.param.name); });

// A table's first tags go into one new index: a kill leaves no index file or the whole one,
// never an index without its tags.
TEST(KilledFirstIndex, TheIndexFileAppearsOnlyWholeWithAllItsTags) {
  testing::TempDir dir;
  testing::TempDir states;
  const auto path = dir / "T.DBF";
  {
    auto table = Table::create(path, {{"CODE", FieldType::Character, 8}});
    for (int i = 1; i <= 150; ++i) table->append({{"CODE", "K" + std::to_string(i * 37 % 150)}});
  }
  testing::CrashPoints fs(dir.path(), states.path(), false);
  {
    auto table = Table::open(path, {OpenMode::Exclusive, false, &fs});
    fs.record(true);
    table->createTags({{"CODE", "CODE", ""}, {"DOWN", "CODE", "", true}});
    fs.record(false);
  }
  const auto built = testing::fileBytes(dir / "T.CDX");
  int withIndex = 0;
  for (const auto& state : fs.states()) {
    if (!std::filesystem::exists(state / "T.CDX")) continue;
    ++withIndex;
    EXPECT_EQ(testing::fileBytes(state / "T.CDX"), built) << state;
  }
  EXPECT_GT(withIndex, 0);  // the state before the header's mark holds the index
}

std::string appendedCode(int n) {  // as the table holds it, padded
  std::string code = "A" + std::to_string(n);
  code.resize(8, ' ');
  return code;
}
std::string appendedMemo(int n) { return "memo of " + std::to_string(n) + std::string(n * 9, 'm'); }

// Header bytes 4..7 (the count), 8..11 (the lengths) and 12..27 (reserved, where the mark of a
// count held in memory goes), and the file size they ask for: the records and the end marker.
struct HeaderState {
  std::uint32_t count;
  std::vector<std::uint8_t> reserved;
  std::uintmax_t sizeOfCount;
};
HeaderState headerState(const std::filesystem::path& table) {
  const auto b = testing::fileBytes(table);
  const auto count = static_cast<std::uint32_t>(b[4] | b[5] << 8 | b[6] << 16 | b[7] << 24);
  return {count,
          {b.begin() + 12, b.begin() + 28},
          (b[8] | b[9] << 8) + std::uintmax_t{count} * (b[10] | b[11] << 8) + 1};
}

TEST(KilledExclusiveAppends, LeaveEveryAppendThatReturnedAndNoTornRecord) {
  constexpr int kBefore = 3;
  constexpr int kAppends = 5;
  testing::TempDir dir;
  testing::TempDir states;
  const auto path = dir / "A.DBF";
  {
    auto table =
        Table::create(path, {{"CODE", FieldType::Character, 8}, {"NOTES", FieldType::Memo}});
    for (int n = 1; n <= kBefore; ++n)
      table->append({{"CODE", appendedCode(n)}, {"NOTES", appendedMemo(n)}});
    table->createTag({"CODE", "CODE", "", false, false});
  }
  testing::CrashPoints fs(dir.path(), states.path(), true);
  std::vector<std::size_t> returnedAt;  // states kept when each append returned
  {
    auto table = Table::open(path, {OpenMode::Exclusive, false, &fs});
    fs.record(true);
    for (int n = kBefore + 1; n <= kBefore + kAppends; ++n) {
      table->append({{"CODE", appendedCode(n)}, {"NOTES", appendedMemo(n)}});
      returnedAt.push_back(fs.states().size());
    }
    table.reset();
    fs.keepState();
  }
  const std::vector<std::uint8_t> zeros(16, 0);
  EXPECT_EQ(headerState(fs.states().back() / "A.DBF").count, std::uint32_t{kBefore + kAppends});
  EXPECT_EQ(headerState(fs.states().back() / "A.DBF").reserved, zeros) << "after the close";
  const OpenOptions openings[] = {
      {OpenMode::Exclusive}, {OpenMode::Shared}, {OpenMode::Shared, true}};
  int marked = 0;
  for (std::size_t s = 0; s < fs.states().size(); ++s) {
    const auto table = fs.states()[s] / "A.DBF";
    SCOPED_TRACE(table.string());
    const auto returned = static_cast<std::uint32_t>(
        std::count_if(returnedAt.begin(), returnedAt.end(), [&](std::size_t r) { return r <= s; }));
    const auto reserved = headerState(table).reserved;
    const bool held = reserved != zeros;
    // The mark's four bytes lie in one page of the file, which a kill never leaves half written.
    if (held && !std::equal(reserved.begin() + 4, reserved.begin() + 8, "APND")) continue;
    marked += held ? 1 : 0;
    std::uint32_t count = 0;
    {
      auto opened = Table::open(table, openings[s % 3]);
      EXPECT_EQ(opened->repairNotice().find("Record count") != std::string::npos, held)
          << opened->repairNotice();
      count = opened->recordCount();
      EXPECT_GE(count, kBefore + returned);
      EXPECT_LE(count, std::uint32_t{kBefore + kAppends});
      for (std::uint32_t n = 1; n <= count; ++n) {
        opened->go(n);
        EXPECT_EQ(opened->text("CODE"), appendedCode(static_cast<int>(n))) << n;
        EXPECT_EQ(opened->text("NOTES"), appendedMemo(static_cast<int>(n))) << n;
      }
      EXPECT_EQ(testing::indexProblems(*opened, fs.states()[s] / "A.CDX"),
                std::vector<std::string>{});
    }
    const HeaderState after = headerState(table);
    EXPECT_EQ(after.count, count);
    EXPECT_EQ(after.reserved, zeros);
    EXPECT_EQ(std::filesystem::file_size(table), after.sizeOfCount);
  }
  EXPECT_GT(marked, 0) << "no state held the count in memory: the test shows nothing";
}

}  // namespace
}  // namespace voltrell::engine
