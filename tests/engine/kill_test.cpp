// A process killed at a random moment: in the middle of appending, the table opens with
// every record whose append had finished; in the middle of a pack or of adding a field,
// the next opening finds the old table or the new one, whole, with its memo file.
// Then writers killed with SIGKILL at random moments (fixed seeds) during every kind of write,
// on a table with a memo field and three tags, in shared and exclusive use: the normal
// opening finds every finished write with its memo, no torn record, the tag definitions and
// an index in step with the records. Each of these tests prints its counts of damage.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <random>
#include <thread>

#include "engine/table.h"
#include "support/child_process.h"
#include "support/kill_rounds.h"
#include "support/kill_table.h"
#include "support/test_support.h"

namespace voltrell::engine {
namespace {

using testing::forkChild;
using testing::waitChild;

std::string memoFor(int n) {
  return "memo of record " + std::to_string(n) + std::string(static_cast<std::size_t>(n % 90), '.');
}

TEST(KilledProcess, MidAppendLeavesEveryFinishedRecord) {
  std::mt19937 random(7);
  for (int round = 0; round < 12; ++round) {
    testing::TempDir dir;
    const auto path = dir / "K.DBF";
    Table::create(path, {{"N", FieldType::Numeric, 8}, {"NOTES", FieldType::Memo}});
    testing::Pipe acks;
    pid_t child = forkChild([&] {
      auto table = Table::open(path);
      // Half the rounds append each record with its values in one call.
      for (int i = 1;; ++i) {
        const std::vector<std::pair<std::string, Value>> values{{"N", static_cast<double>(i)},
                                                                {"NOTES", memoFor(i)}};
        if (round % 2 == 0) {
          table->appendBlank();
          table->replace(values);
        } else {
          table->append(values);
        }
        acks.send(i);
      }
    });
    acks.closeWriter();
    const long target = 1 + static_cast<long>(random() % 400);
    long finished = 0;
    while (finished < target) finished = *acks.receive();
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
    ::kill(child, SIGKILL);
    EXPECT_EQ(waitChild(child), -1);
    while (auto more = acks.receive()) finished = *more;

    auto table = Table::open(path);
    ASSERT_GE(table->recordCount(), static_cast<std::uint32_t>(finished));
    ASSERT_LE(table->recordCount(), static_cast<std::uint32_t>(finished + 1));
    for (table->goTop(); !table->eof(); table->skip()) {
      const auto n = static_cast<int>(table->recno());
      if (n <= finished || table->number("N") != 0) {
        EXPECT_EQ(table->number("N"), n);
        EXPECT_EQ(table->text("NOTES"), memoFor(n));
      }
    }
    table->appendBlank();  // the table takes new records after the kill
    EXPECT_EQ(table->recno(), table->recordCount());
  }
}

enum class Rewrite { Pack, AddField };

class KilledRewrite : public ::testing::TestWithParam<Rewrite> {
 protected:
  static constexpr int kRecords = 3000;

  void SetUp() override {
    auto table = Table::create(templateDir / "P.DBF",
                               {{"N", FieldType::Numeric, 8}, {"NOTES", FieldType::Memo}});
    for (int i = 1; i <= kRecords; ++i) {
      table->appendBlank();
      table->replace({{"N", static_cast<double>(i)}, {"NOTES", memoFor(i)}});
      if (i % 3 == 0) table->deleteRecord();
    }
    table->createTag({"N", "STR(N,8)", "", true, false});
  }

  void copyTemplate(const std::filesystem::path& to) { testing::copyFiles(templateDir.path(), to); }

  void run(Table& table) {
    if (GetParam() == Rewrite::Pack)
      table.pack();
    else
      table.addField({"ADDED", FieldType::Character, 5});
  }

  // "old" or "new" when the table is whole in that state; anything else is a failure.
  std::string state(const std::filesystem::path& path) {
    auto table = Table::open(path);
    const bool added = table->hasField("ADDED");
    const std::uint32_t count = table->recordCount();
    int deleted = 0;
    for (table->goTop(); !table->eof(); table->skip()) {
      const int n = static_cast<int>(table->number("N"));
      if (table->text("NOTES") != memoFor(n))
        return "memo of record " + std::to_string(table->recno()) + " wrong";
      if (table->deleted()) ++deleted;
      if (added && table->text("ADDED") != "     ") return "added field not blank";
    }
    // The index is whole and matches the records: the tag visits every record, N descending.
    table->setOrder("N");
    std::uint32_t visited = 0;
    double previous = 1e9;
    for (table->goTop(); !table->eof(); table->skip(), ++visited) {
      if (table->number("N") >= previous)
        return "tag out of order at record " + std::to_string(table->recno());
      previous = table->number("N");
    }
    if (visited != count)
      return "tag holds " + std::to_string(visited) + " of " + std::to_string(count) + " records";
    const bool packed = count == kRecords - kRecords / 3 && deleted == 0;
    const bool original = count == kRecords && deleted == kRecords / 3 && !added;
    if (original) return "old";
    if (GetParam() == Rewrite::Pack && packed && !added) return "new";
    if (GetParam() == Rewrite::AddField && added && count == kRecords && deleted == kRecords / 3)
      return "new";
    return "mixed: " + std::to_string(count) + " records, " + std::to_string(deleted) + " deleted";
  }

  testing::TempDir templateDir;
};

TEST_P(KilledRewrite, NextOpeningFindsTheOldTableOrTheNewOneWhole) {
  using Clock = std::chrono::steady_clock;
  Clock::duration took;
  {
    testing::TempDir dir;
    copyTemplate(dir.path());
    auto table = Table::open(dir / "P.DBF", {OpenMode::Exclusive});
    const auto start = Clock::now();
    run(*table);
    took = Clock::now() - start;
    table.reset();
    EXPECT_EQ(state(dir / "P.DBF").substr(0, 3), "new") << "after finishing";
  }
  std::mt19937 random(11);
  std::map<std::string, int> outcomes;
  for (int round = 0; round < 25; ++round) {
    testing::TempDir dir;
    copyTemplate(dir.path());
    testing::Pipe ready;
    pid_t child = forkChild([&] {
      auto table = Table::open(dir / "P.DBF", {OpenMode::Exclusive});
      ready.send(1);
      run(*table);
      ready.send(2);
      ready.receive();
    });
    ASSERT_EQ(ready.receive(), 1);
    const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(took) *
                      static_cast<long>(random() % 130) / 100;
    std::this_thread::sleep_for(wait);
    ::kill(child, SIGKILL);
    waitChild(child);
    const std::string found = state(dir / "P.DBF");
    EXPECT_TRUE(found == "old" || found == "new")
        << "killed after " << wait.count() << " us: " << found;
    ++outcomes[found];
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      const auto name = entry.path().filename().string();
      EXPECT_EQ(name.find(".new"), std::string::npos) << name;
      EXPECT_EQ(name.find(".journal"), std::string::npos) << name;
    }
  }
  std::printf(
      "outcomes: old %d, new %d (rewrite takes %lld us)\n", outcomes["old"], outcomes["new"],
      static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
}

INSTANTIATE_TEST_SUITE_P(Rewrites, KilledRewrite,
                         ::testing::Values(Rewrite::Pack, Rewrite::AddField),
                         [](const ::testing::TestParamInfo<Rewrite>& row) {
                           return row.param == Rewrite::Pack ? "Pack" : "AddField";
                         });

using testing::TableState;

constexpr long kBaseRecords = 200;
constexpr long kDeletedEvery = 7;
constexpr int kRounds = 100;

TableState baseState() { return testing::stampedState(kBaseRecords, kDeletedEvery); }

// Record replaced by write i: every record in turn, in a scattered order.
std::uint32_t replacedRecord(long i) {
  return static_cast<std::uint32_t>(i * 37 % kBaseRecords + 1);
}

// The live records in a shuffled order: write i deletes the i-th of them, and once every one
// is deleted the writes that follow recall them in the same order, then delete them again.
const std::vector<std::uint32_t>& deletionOrder() {
  static const std::vector<std::uint32_t> order = [] {
    std::vector<std::uint32_t> live;
    for (const auto& record : baseState().records)
      if (!record.deleted) live.push_back(static_cast<std::uint32_t>(record.stamp));
    std::shuffle(live.begin(), live.end(), std::mt19937(5));
    return live;
  }();
  return order;
}
std::uint32_t toggledRecord(long i) {
  return deletionOrder()[static_cast<std::size_t>(i - 1) % deletionOrder().size()];
}
bool toggleDeletes(long i) {
  return (static_cast<std::size_t>(i - 1) / deletionOrder().size()) % 2 == 0;
}

// Tag made by write i: three names in turn, so that later writes replace earlier tags.
TagSpec createdTag(long i) {
  return {"X" + std::to_string(i % 3), "STR(N,8)+CODE", "N>" + std::to_string(i * 10), i % 2 == 0,
          false};
}

constexpr long kUntilKilled = std::numeric_limits<long>::max();

struct Work {
  const char* name;
  bool exclusiveOnly;
  // Writes one child makes at most: the kill must find it still writing, however far the
  // child has run ahead of the reports the parent has read.
  long writes;
  // The kill comes after 0..maxReports reported writes: record writes run on a table that
  // grows and whose tags change shape; a rewrite's second run works on what the first left,
  // and the fourth tag created is the first to replace one.
  long maxReports;
  void (*write)(Table& table, long i);
  void (*apply)(TableState& state, long i);  // what write i does to the expected table
};

const Work kWorks[] = {
    {"Append", false, kUntilKilled, 150,
     [](Table& t, long i) { t.append(testing::stampedValues(kBaseRecords + i)); },
     [](TableState& s, long i) {
       s.records.push_back({kBaseRecords + i, false});
     }},
    {"Replace", false, kUntilKilled, 150,
     [](Table& t, long i) {
       t.go(replacedRecord(i));
       t.replace(testing::stampedValues(kBaseRecords + i));
     },
     [](TableState& s, long i) { s.records[replacedRecord(i) - 1].stamp = kBaseRecords + i; }},
    {"Delete", false, kUntilKilled, 150,
     [](Table& t, long i) {
       t.go(toggledRecord(i));
       if (toggleDeletes(i))
         t.deleteRecord();
       else
         t.recall();
     },
     [](TableState& s, long i) { s.records[toggledRecord(i) - 1].deleted = toggleDeletes(i); }},
    {"Pack", true, 1, 0, [](Table& t, long) { t.pack(); },
     [](TableState& s, long) {
       std::erase_if(s.records, [](const testing::RecordState& r) { return r.deleted; });
     }},
    {"AddField", true, 50, 1,
     [](Table& t, long i) {
       t.addField({"ADD" + std::to_string(i), FieldType::Character, 3});
     },
     [](TableState& s, long i) { s.addedFields.push_back("ADD" + std::to_string(i)); }},
    {"Reindex", true, kUntilKilled, 1, [](Table& t, long) { t.reindex(); },
     [](TableState&, long) {}},
    {"CreateTag", true, kUntilKilled, 3, [](Table& t, long i) { t.createTag(createdTag(i)); },
     [](TableState& s, long i) {
       const TagSpec tag = createdTag(i);
       std::erase_if(s.tags, [&](const TagSpec& old) { return old.name == tag.name; });
       s.tags.push_back(tag);
     }},
};

TableState stateAfter(const Work& w, long finished) {
  TableState state = baseState();
  for (long i = 1; i <= finished; ++i) w.apply(state, i);
  return state;
}

struct KillCase {
  const Work* work;
  OpenMode mode;
  std::string name() const {
    return std::string(work->name) + (mode == OpenMode::Shared ? "Shared" : "Exclusive");
  }
};

void PrintTo(const KillCase& row, std::ostream* out) { *out << row.name(); }

class KilledWriter : public ::testing::TestWithParam<KillCase> {
 protected:
  void SetUp() override { testing::createStampedTable(templateDir / "K.DBF", baseState()); }

  void copyTemplate(const std::filesystem::path& to) const {
    testing::copyFiles(templateDir.path(), to);
  }

  // How long one write takes on average, made in this process on a copy of the table.
  std::chrono::nanoseconds writeTime(const Work& w, OpenMode mode) const {
    testing::TempDir dir;
    copyTemplate(dir.path());
    auto table = Table::open(dir / "K.DBF", {mode});
    const long writes = std::min(w.writes, 20L);
    const auto start = std::chrono::steady_clock::now();
    for (long i = 1; i <= writes; ++i) w.write(*table, i);
    return (std::chrono::steady_clock::now() - start) / writes;
  }

  testing::TempDir templateDir;
};

TEST_P(KilledWriter, NextOpeningFindsEveryFinishedWriteAndASoundIndex) {
  const Work& w = *GetParam().work;
  const OpenMode mode = GetParam().mode;
  const auto perWrite = writeTime(w, mode);
  std::mt19937 random(
      static_cast<unsigned>(1000 + 10 * (&w - kWorks) + (mode == OpenMode::Shared ? 0 : 1)));
  testing::DamageTally tally;
  long mostFinished = 0;
  for (int round = 0; round < kRounds; ++round) {
    testing::TempDir dir;
    copyTemplate(dir.path());
    const auto path = dir / "K.DBF";
    testing::KillPoint point;
    point.reports = static_cast<long>(random() % static_cast<unsigned long>(w.maxReports + 1));
    point.delay = perWrite * static_cast<long>(random() % 151) / 100;
    std::unique_ptr<Table> table;
    const auto outcome =
        testing::killDuringWrites([&] { table = Table::open(path, {mode}); },
                                  [&](long i) { w.write(*table, i); }, w.writes, point);
    ASSERT_TRUE(outcome.killed) << "round " << round << ": the writer ended with code "
                                << outcome.exitCode;
    mostFinished = std::max(mostFinished, outcome.finished);
    std::vector<TableState> candidates{stateAfter(w, outcome.finished)};
    if (outcome.finished < w.writes) candidates.push_back(stateAfter(w, outcome.finished + 1));
    tally.add(round, testing::inspect(path, candidates));
  }
  const std::string summary = tally.summary(GetParam().name());
  std::printf("kill rounds (a write takes %lld us, at most %ld finished before a kill): %s\n",
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::microseconds>(perWrite).count()),
              mostFinished, summary.c_str());
  RecordProperty("damaged_rounds", tally.damagedRounds());
  EXPECT_EQ(tally.damagedRounds(), 0) << "rounds that left damage (counts and examples above)";
}

std::vector<KillCase> everyWorkAndMode() {
  std::vector<KillCase> rows;
  for (const Work& w : kWorks) {
    if (!w.exclusiveOnly) rows.push_back({&w, OpenMode::Shared});
    rows.push_back({&w, OpenMode::Exclusive});
  }
  return rows;
}

INSTANTIATE_TEST_SUITE_P(EveryWrite, KilledWriter, ::testing::ValuesIn(everyWorkAndMode()),
                         [](const ::testing::TestParamInfo<KillCase>& row) {
                           return row.param.name();
                         });

}  // namespace
}  // namespace voltrell::engine
