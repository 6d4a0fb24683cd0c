// A process killed at a random moment: in the middle of appending, the table opens with
// every record whose append had finished; in the middle of a pack or of adding a field,
// the next opening finds the old table or the new one, whole, with its memo file.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <random>
#include <thread>

#include "engine/table.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace voltrell::engine {
namespace {

using testing::forkChild;
using testing::waitChild;

std::string memoFor(int n) { return "memo of record " + std::to_string(n) + std::string(static_cast<std::size_t>(n % 90), '.'); }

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
    auto table = Table::create(templateDir / "P.DBF", {{"N", FieldType::Numeric, 8}, {"NOTES", FieldType::Memo}});
    for (int i = 1; i <= kRecords; ++i) {
      table->appendBlank();
      table->replace({{"N", static_cast<double>(i)}, {"NOTES", memoFor(i)}});
      if (i % 3 == 0) table->deleteRecord();
    }
    table->createTag({"N", "STR(N,8)", "", true, false});
  }

  void copyTemplate(const std::filesystem::path& to) {
    for (const auto& entry : std::filesystem::directory_iterator(templateDir.path()))
      std::filesystem::copy_file(entry.path(), to / entry.path().filename());
  }

  void run(Table& table) {
    if (GetParam() == Rewrite::Pack) table.pack();
    else table.addField({"ADDED", FieldType::Character, 5});
  }

  // "old" or "new" when the table is whole in that state; anything else is a failure.
  std::string state(const std::filesystem::path& path) {
    auto table = Table::open(path);
    const bool added = table->hasField("ADDED");
    const std::uint32_t count = table->recordCount();
    int deleted = 0;
    for (table->goTop(); !table->eof(); table->skip()) {
      const int n = static_cast<int>(table->number("N"));
      if (table->text("NOTES") != memoFor(n)) return "memo of record " + std::to_string(table->recno()) + " wrong";
      if (table->deleted()) ++deleted;
      if (added && table->text("ADDED") != "     ") return "added field not blank";
    }
    // The index is whole and matches the records: the tag visits every record, N descending.
    table->setOrder("N");
    std::uint32_t visited = 0;
    double previous = 1e9;
    for (table->goTop(); !table->eof(); table->skip(), ++visited) {
      if (table->number("N") >= previous) return "tag out of order at record " + std::to_string(table->recno());
      previous = table->number("N");
    }
    if (visited != count) return "tag holds " + std::to_string(visited) + " of " + std::to_string(count) + " records";
    const bool packed = count == kRecords - kRecords / 3 && deleted == 0;
    const bool original = count == kRecords && deleted == kRecords / 3 && !added;
    if (original) return "old";
    if (GetParam() == Rewrite::Pack && packed && !added) return "new";
    if (GetParam() == Rewrite::AddField && added && count == kRecords && deleted == kRecords / 3) return "new";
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
    const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(took) * static_cast<long>(random() % 130) / 100;
    std::this_thread::sleep_for(wait);
    ::kill(child, SIGKILL);
    waitChild(child);
    const std::string found = state(dir / "P.DBF");
    EXPECT_TRUE(found == "old" || found == "new") << "killed after " << wait.count() << " us: " << found;
    ++outcomes[found];
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      const auto name = entry.path().filename().string();
      EXPECT_EQ(name.find(".new"), std::string::npos) << name;
      EXPECT_EQ(name.find(".journal"), std::string::npos) << name;
    }
  }
  std::printf("outcomes: old %d, new %d (rewrite takes %lld us)\n", outcomes["old"], outcomes["new"],
              static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
}

INSTANTIATE_TEST_SUITE_P(Rewrites, KilledRewrite, ::testing::Values(Rewrite::Pack, Rewrite::AddField),
                         [](const ::testing::TestParamInfo<Rewrite>& row) {
                           return row.param == Rewrite::Pack ? "Pack" : "AddField";
                         });

}  // namespace
}  // namespace voltrell::engine
