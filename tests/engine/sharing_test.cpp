// Shared and exclusive use between processes (and between two Table objects of one
// process): an exclusive opening conflicts with every other opening; writers sharing a
// table at once each lose nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "case_name.h"
#include "engine/error.h"
#include "engine/table.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace voltrell::engine {
namespace {

using testing::forkChild;
using testing::waitChild;

// One row of the conflict table: the mode of the opening already held, the mode tried against it,
// and whether that second opening succeeds.
struct OpenPair {
  OpenMode first;
  OpenMode second;
  bool secondOpens;
};

// Gives each case its own folder holding an empty S.DBF. The table that create returns is dropped
// at once, so no opening is left over from SetUp to disturb the modes under test.
class OpenConflict : public ::testing::TestWithParam<OpenPair> {
 protected:
  void SetUp() override { Table::create(path, {{"CODE", FieldType::Character, 4}}); }
  // Must stay declared before path, whose initializer uses it.
  testing::TempDir dir;
  std::filesystem::path path = dir / "S.DBF";
};

// Tries an opening and gives it up again: the table returned by open is a temporary that dies at
// the end of the statement, so a success leaves nothing held. A refusal must carry FileInUse and
// name the file; another engine error also returns false, but fails the test through the
// expectations.
bool opens(const std::filesystem::path& path, OpenMode mode) {
  try {
    Table::open(path, {mode});
    return true;
  } catch (const EngineError& e) {
    EXPECT_EQ(e.number(), static_cast<int>(ErrorNumber::FileInUse)) << e.what();
    EXPECT_NE(e.detail().find("S.DBF"), std::string::npos);
    return false;
  }
}

TEST_P(OpenConflict, InTheSameProcess) {
  auto held = Table::open(path, {GetParam().first});
  EXPECT_EQ(opens(path, GetParam().second), GetParam().secondOpens);
  // With the first opening gone, the same mode must succeed in all four cases, which shows that
  // the refusal came from the held table and not from the mode or the file.
  held.reset();
  EXPECT_TRUE(opens(path, GetParam().second));
}

// The same table of cases across a process boundary. Two pipes fix the order: the child opens and
// reports on ready, the parent tries its own opening, then release lets the child's body return,
// which closes the child's table.
TEST_P(OpenConflict, BetweenProcesses) {
  testing::Pipe ready;
  testing::Pipe release;
  pid_t child = forkChild([&] {
    auto held = Table::open(path, {GetParam().first});
    ready.send(1);
    release.receive();
  });
  // Without this wait the parent could try its opening before the child holds the table, and a
  // case that expects a conflict would see none.
  ASSERT_TRUE(ready.receive());
  EXPECT_EQ(opens(path, GetParam().second), GetParam().secondOpens);
  release.send(1);
  // The child's exit is awaited before the last opening, so its hold on the file is certainly gone
  // by then.
  EXPECT_EQ(waitChild(child), 0);
  EXPECT_TRUE(opens(path, GetParam().second));
}

// All four combinations of the two modes; only shared after shared opens.
INSTANTIATE_TEST_SUITE_P(
    Modes, OpenConflict,
    ::testing::Values(OpenPair{OpenMode::Shared, OpenMode::Shared, true},
                      OpenPair{OpenMode::Shared, OpenMode::Exclusive, false},
                      OpenPair{OpenMode::Exclusive, OpenMode::Shared, false},
                      OpenPair{OpenMode::Exclusive, OpenMode::Exclusive, false}),
    [](const auto& row) {
      // Builds a readable case name from the row, such as "shared then exclusive" for the second
      // one.
      return caseName(row.index,
                      std::string(row.param.first == OpenMode::Shared ? "shared" : "exclusive") +
                          " then " +
                          (row.param.second == OpenMode::Shared ? "shared" : "exclusive"));
    });

// A reader in shared use sees another user's change at once when it goes to the record or
// refreshes it (skip 0), and within moments when it merely walks past it.
TEST(SharedReaders, SeeAnotherUsersChange) {
  testing::TempDir dir;
  const auto path = dir / "R.DBF";
  {
    auto table =
        Table::create(path, {{"CODE", FieldType::Character, 4}, {"NOTES", FieldType::Memo}});
    for (int i = 0; i < 3; ++i) {
      table->appendBlank();
      table->replace("NOTES", std::string("old"));
    }
  }
  auto reader = Table::open(path);
  auto writer = Table::open(path);
  reader->goTop();  // reads records ahead
  // Record 2 is among those the reader may already have read ahead, so the go(2) below has to
  // fetch it again to pass.
  writer->go(2);
  writer->replace({{"CODE", std::string("NEW")}, {"NOTES", std::string("new")}});
  reader->go(2);
  EXPECT_EQ(reader->text("CODE"), "NEW ");
  EXPECT_EQ(reader->text("NOTES"), "new");
  writer->go(3);
  writer->replace("CODE", std::string("LAST"));
  // The reader only walks to record 3 with skip, which may use what it read ahead for a short
  // while; the sleep outlasts that time, so the new value has to show.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  reader->skip();
  EXPECT_EQ(reader->text("CODE"), "LAST");
  // The reader stands on record 3, the last one when it opened the table. The skip must find the
  // new record 4 instead of reporting the end from an older count.
  writer->appendBlank();
  reader->skip();
  EXPECT_EQ(reader->recno(), 4u) << "the end is re-read when reached";
}

// A walk in tag order reads the index pages of the leaves ahead of it; another user's change
// to one of those leaves is seen once the moment the cached pages are trusted has passed.
TEST(SharedReaders, WalkInTagOrderSeesAChangeAhead) {
  testing::TempDir dir;
  const auto path = dir / "W.DBF";
  constexpr int kRecords = 3000;
  // Zero padding makes character order equal number order: record i + 1 holds code i and is also
  // in place i + 1 of the tag.
  auto code = [](int i) {
    char text[16];
    std::snprintf(text, sizeof text, "%06d", i);
    return std::string(text);
  };
  {
    auto table = Table::create(path, {{"CODE", FieldType::Character, 6}});
    for (int i = 0; i < kRecords; ++i) table->append({{"CODE", code(i)}});
    TagSpec tag;
    tag.name = tag.expression = "CODE";
    table->createTag(tag);
  }
  auto reader = Table::open(path);
  auto writer = Table::open(path);
  reader->setOrder("CODE");
  reader->goTop();
  // goTop stands on the first key and 200 skips lead to record 201, code 000200.
  reader->skip(200);  // past the first leaves
  // Record 601 holds 000600, well ahead of the reader. The tilde sorts after the digits, so the
  // change takes the key out of a middle leaf and puts it at the very end of the tag.
  writer->go(601);
  writer->replace("CODE", std::string("~MOVED"));
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  std::vector<std::string> seen;
  for (reader->skip(); !reader->eof(); reader->skip()) seen.push_back(reader->text("CODE"));
  // 201 of the 3000 records were passed before the loop, so 2799 remain, the moved one among them.
  // If the old key were still followed, record 601 would appear amid the digits with the text
  // ~MOVED and break the sort order checked next.
  ASSERT_EQ(seen.size(), std::size_t{kRecords - 201});
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), "~MOVED");
}

// Calls `beforeWrite` with the running count before each write to an index file, then writes.
class IndexWriteHook final : public FileSystem {
 public:
  // The count passed includes the write about to be made, so the first write after a reset of
  // writes is number 1. An empty function is skipped.
  std::function<void(int count)> beforeWrite;
  int writes = 0;  // index writes so far

  // Only files with the extension .CDX, in capitals, are wrapped; others come straight from the
  // real file system. The wrapper keeps a reference to this hook, so the hook must outlive the
  // tables opened through it.
  std::unique_ptr<File> open(const std::filesystem::path& path, OpenFlags flags) override {
    auto file = FileSystem::real().open(path, flags);
    if (path.extension() != ".CDX") return file;
    return std::make_unique<HookedFile>(std::move(file), *this);
  }
  bool exists(const std::filesystem::path& path) override {
    return FileSystem::real().exists(path);
  }
  void rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    FileSystem::real().rename(from, to);
  }
  void remove(const std::filesystem::path& path) override { FileSystem::real().remove(path); }
  void syncFolder(const std::filesystem::path& folder) override {
    FileSystem::real().syncFolder(folder);
  }

 private:
  // Passes each call on to the real file. Only writeAt is counted and announced; truncations,
  // syncs and locks go through unseen.
  class HookedFile final : public File {
   public:
    HookedFile(std::unique_ptr<File> file, IndexWriteHook& hook)
        : file_(std::move(file)), hook_(hook) {}
    std::size_t readAt(std::uint64_t offset, std::span<std::byte> buffer) override {
      return file_->readAt(offset, buffer);
    }
    void writeAt(std::uint64_t offset, std::span<const std::byte> data) override {
      ++hook_.writes;
      // Runs on the writing thread before the data reaches the file, so a callback that sleeps
      // holds the batch open with this write still undone.
      if (hook_.beforeWrite) hook_.beforeWrite(hook_.writes);
      file_->writeAt(offset, data);
    }
    std::uint64_t size() override { return file_->size(); }
    void truncate(std::uint64_t size) override { file_->truncate(size); }
    void sync() override { file_->sync(); }
    bool tryLock(std::uint64_t offset, std::uint64_t length, LockType type) override {
      return file_->tryLock(offset, length, type);
    }
    void unlock(std::uint64_t offset, std::uint64_t length) override {
      file_->unlock(offset, length);
    }

   private:
    std::unique_ptr<File> file_;
    IndexWriteHook& hook_;
  };
};

// A reader that looks while another user's index batch is writing its pages (moving a key
// from the first leaf to the last) waits for the batch instead of reading half of it: it
// finds the record under its new key, never under neither.
TEST(SharedReaders, ALookDuringAnotherUsersIndexWriteWaitsForIt) {
  testing::TempDir dir;
  auto code = [](int i) {
    char text[16];
    std::snprintf(text, sizeof text, "%06d", i);
    return std::string(text);
  };
  // W is the table under test and DRY its twin, built by the same steps so that the same change
  // costs the same number of index writes.
  for (const char* name : {"W", "DRY"}) {
    auto table =
        Table::create(dir / (std::string(name) + ".DBF"), {{"CODE", FieldType::Character, 6}});
    for (int i = 0; i < 3000; ++i) table->append({{"CODE", code(i)}});
    TagSpec tag;
    tag.name = tag.expression = "CODE";
    table->createTag(tag);
  }
  // Record 6 holds code 000005, a key near the start of the tag; ~MOVED sorts after all the
  // others, so the batch touches leaves at both ends.
  auto move = [](Table& table) {
    table.go(6);
    table.replace("CODE", std::string("~MOVED"));
  };
  // The same change on an identical copy tells how many index writes the batch makes.
  IndexWriteHook hook;
  int writes = 0;
  {
    auto dry = Table::open(dir / "DRY.DBF", {.fileSystem = &hook});
    // Writes made while opening do not count, since the counter starts again just before the
    // change; the real run below resets it at the same point.
    hook.writes = 0;
    // Each write overwrites the variable, so it ends up holding the total for the batch.
    hook.beforeWrite = [&](int count) { writes = count; };
    move(*dry);
    // Cleared before the table closes, so that index writes made on closing could not raise the
    // total.
    hook.beforeWrite = nullptr;
  }
  ASSERT_GE(writes, 3) << "the counter, then the pages in more than one write";

  auto reader = Table::open(dir / "W.DBF");
  reader->setOrder("CODE");
  // Lets the reader find the key in its old place first, so it has read the leaf that the batch is
  // about to change.
  ASSERT_TRUE(reader->seek(std::string_view("000005")));
  auto writer = Table::open(dir / "W.DBF", {.fileSystem = &hook});
  std::thread look;
  bool oldFound = false;
  bool newFound = false;
  hook.writes = 0;
  hook.beforeWrite = [&](int count) {
    if (count != writes) return;  // the batch's last write: every other page is written
    // The look needs its own thread: it is meant to wait for the batch, and the batch cannot
    // finish until this callback returns. On the writing thread the two would wait for each other.
    look = std::thread([&] {
      oldFound = reader->seek(std::string_view("000005"));
      newFound = reader->seek(std::string_view("~MOVED"));
    });
    // Gives the look time to start and meet the unfinished batch before the last write goes out.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  };
  move(*writer);
  hook.beforeWrite = nullptr;
  // Joining comes before the two flags are read, because the other thread writes them without any
  // lock.
  look.join();
  EXPECT_FALSE(oldFound);
  EXPECT_TRUE(newFound);
}

// One process appends records with memos while another rewrites the fields and memos of
// the records that were there before; both at once, thousands of writes each.
TEST(SharedWriters, AppenderAndReplacerLoseNoWrite) {
  testing::TempDir dir;
  const auto path = dir / "W.DBF";
  constexpr int kSeeded = 100;
  constexpr int kAppends = 2000;
  constexpr int kReplaces = 2000;
  {
    auto table = Table::create(path, {{"WHO", FieldType::Character, 8},
                                      {"N", FieldType::Numeric, 8},
                                      {"NOTES", FieldType::Memo}});
    for (int i = 1; i <= kSeeded; ++i) table->appendBlank();
  }
  pid_t appender = forkChild([&] {
    // Each child opens its own table after the fork, so the two share only the files and not an
    // open handle.
    auto table = Table::open(path);
    for (int i = 1; i <= kAppends; ++i) {
      table->appendBlank();
      table->replace({{"WHO", std::string("A")},
                      {"N", static_cast<double>(i)},
                      {"NOTES", "appended " + std::to_string(i)}});
    }
  });
  pid_t replacer = forkChild([&] {
    auto table = Table::open(path);
    for (int i = 1; i <= kReplaces; ++i) {
      // Goes round the seeded records: i = 1 writes record 2, i = 99 writes record 100 and i = 100
      // writes record 1. These never overlap with the appended ones, which start at 101.
      table->go(static_cast<std::uint32_t>(i % kSeeded + 1));
      table->replace(
          {{"WHO", std::string("R")},
           {"N", static_cast<double>(i)},
           {"NOTES", std::string(static_cast<std::size_t>(i % 150), 'r') + std::to_string(i)}});
    }
  });
  EXPECT_EQ(waitChild(appender), 0);
  EXPECT_EQ(waitChild(replacer), 0);

  auto table = Table::open(path, {OpenMode::Exclusive});
  ASSERT_EQ(table->recordCount(), static_cast<std::uint32_t>(kSeeded + kAppends));
  // A record takes 21 bytes: the deletion flag, 8 for WHO, 8 for N and 4 for the memo pointer.
  // With 2100 records the file must be 296 + 96 + 44100 + 1 = 44493 bytes, so a gap or a record
  // beyond the count would show.
  EXPECT_EQ(std::filesystem::file_size(path), 296u + 3 * 32 + (kSeeded + kAppends) * 21u + 1);
  std::map<int, int> appended;
  for (table->goTop(); !table->eof(); table->skip()) {
    const int n = static_cast<int>(table->number("N"));
    if (table->recno() <= kSeeded) {
      // The last i that wrote this record, that is the largest i up to 2000 with i % 100 + 1 equal
      // to the record number. Record 1 gives 2000 - 2000 % 100 = 2000; record 2 gives 2000 - 1999
      // % 100 = 1901; record 100 gives 2000 - 1901 % 100 = 1999.
      const int last = kReplaces - ((kReplaces - static_cast<int>(table->recno()) + 1) % kSeeded);
      EXPECT_EQ(table->text("WHO"), "R       ");
      EXPECT_EQ(n, last) << "record " << table->recno();
      EXPECT_EQ(table->text("NOTES"),
                std::string(static_cast<std::size_t>(last % 150), 'r') + std::to_string(last));
    } else {
      ++appended[n];
      EXPECT_EQ(table->text("NOTES"), "appended " + std::to_string(n));
    }
  }
  // 2000 different numbers from 1 to 2000 in 2000 appended records means each number is there
  // exactly once: none lost, none doubled.
  EXPECT_EQ(appended.size(), static_cast<std::size_t>(kAppends));
  EXPECT_EQ(appended.begin()->first, 1);
  EXPECT_EQ(appended.rbegin()->first, kAppends);
}

// Two workstations change different fields of one record: the second writer's record is
// read afresh under the record lock, so the first one's change (a field and a memo) stays.
TEST(SharedWriters, ChangesToDifferentFieldsOfOneRecordAreBothKept) {
  testing::TempDir dir;
  const auto path = dir / "F.DBF";
  {
    auto table = Table::create(path, {{"CODE", FieldType::Character, 4},
                                      {"N", FieldType::Numeric, 6},
                                      {"NOTES", FieldType::Memo}});
    for (int i = 0; i < 3; ++i)
      table->append({{"CODE", std::string("OLD")}, {"NOTES", std::string("old")}});
  }
  auto a = Table::open(path);
  auto b = Table::open(path);
  a->go(2);
  // Reading the field makes sure that a holds the old contents of the record before b changes it.
  ASSERT_EQ(a->text("CODE"), "OLD ");
  b->go(2);
  const std::string notes(100, 'b');  // outgrows its block: the memo pointer changes
  b->replace({{"CODE", std::string("NEW")}, {"NOTES", notes}});
  // Only N is named here, but a's copy of the record still has the old CODE and memo pointer.
  // Writing that copy back whole would undo b's change.
  a->replace("N", 42.0);
  EXPECT_EQ(a->text("CODE"), "NEW ");
  // Both tables are closed first, so the checks below read what reached the files rather than a
  // buffer of either one.
  a.reset();
  b.reset();
  auto reopened = Table::open(path);
  reopened->go(2);
  EXPECT_EQ(reopened->text("CODE"), "NEW ");
  EXPECT_EQ(reopened->text("NOTES"), notes);
  EXPECT_EQ(reopened->number("N"), 42.0);
}

// Each append is two steps, a blank record and then a replace, and the other process may append in
// between. The replace must still land on the record this process added.
TEST(SharedWriters, TwoAppendersGetDistinctRecords) {
  testing::TempDir dir;
  const auto path = dir / "A.DBF";
  Table::create(path, {{"WHO", FieldType::Character, 1}, {"N", FieldType::Numeric, 6}});
  auto appendAll = [&](const char* who) {
    return forkChild([&path, who] {
      auto table = Table::open(path);
      for (int i = 1; i <= 1500; ++i) {
        table->appendBlank();
        table->replace({{"WHO", std::string(who)}, {"N", static_cast<double>(i)}});
      }
    });
  };
  pid_t a = appendAll("A");
  pid_t b = appendAll("B");
  EXPECT_EQ(waitChild(a), 0);
  EXPECT_EQ(waitChild(b), 0);
  auto table = Table::open(path);
  ASSERT_EQ(table->recordCount(), 3000u);
  // The next number due from each process. The records of A and B may interleave in any way, but
  // within one process the numbers must rise by one from 1.
  std::map<std::string, int> next{{"A", 1}, {"B", 1}};
  for (table->goTop(); !table->eof(); table->skip()) {
    int& expected = next[table->text("WHO")];
    EXPECT_EQ(table->number("N"), expected++) << "record " << table->recno();
  }
  // 1501 means that 1500 records were counted for this process. A record left blank would be
  // counted under another key and leave A or B short.
  EXPECT_EQ(next["A"], 1501);
  EXPECT_EQ(next["B"], 1501);
}

// Restores the lock wait on leaving a test that shortened it.
struct ShortLockWait {
  // The setting is shared by the whole process, so the old value is saved before it is replaced.
  // The destructor puts it back even when a failed ASSERT leaves the test early.
  explicit ShortLockWait(int milliseconds) : saved(engineSettings().lockWaitMilliseconds) {
    engineSettings().lockWaitMilliseconds = milliseconds;
  }
  ~ShortLockWait() { engineSettings().lockWaitMilliseconds = saved; }
  int saved;
};

// What another opener sees after each append: the count in the header, the record with its
// memo, and its key in the tags; also for appends made one after another under an AppendLock,
// which need not read the count again.
TEST(SharedWriters, EachAppendIsSeenByAnotherOpenerAtOnce) {
  for (const bool underLock : {false, true}) {
    SCOPED_TRACE(underLock ? "under an append lock" : "each on its own");
    testing::TempDir dir;
    const auto path = dir / "A.DBF";
    {
      auto table =
          Table::create(path, {{"CODE", FieldType::Character, 6}, {"NOTES", FieldType::Memo}});
      TagSpec byCode;
      byCode.name = "CODE";
      byCode.expression = "CODE";
      table->createTag(byCode);
    }
    auto writer = Table::open(path);
    auto reader = Table::open(path);
    reader->setOrder("CODE");
    // Optional, so that one loop serves both rounds; declared after writer, so the lock is
    // released before its table closes.
    std::optional<AppendLock> lock;
    if (underLock) lock.emplace(*writer);
    for (int i = 1; i <= 40; ++i) {
      // 7 and 40 have no common factor, so the 40 codes are all different, and they come out of
      // order: i = 1 gives 107, i = 5 gives 135 and i = 6 gives 102. New keys thus also land
      // between existing ones, and a found code identifies exactly one record.
      const std::string code = std::to_string(100 + (i * 7) % 40);
      writer->append({{"CODE", code}, {"NOTES", "note " + code}});
      ASSERT_EQ(reader->recordCount(), static_cast<std::uint32_t>(i));
      ASSERT_TRUE(reader->seek(code)) << code;
      EXPECT_EQ(reader->recno(), static_cast<std::uint32_t>(i));
      EXPECT_EQ(reader->text("NOTES"), "note " + code);
    }
  }
}

TEST(AppendLock, KeepsOtherOpenersFromAppendingButNotFromChangingRecords) {
  testing::TempDir dir;
  const auto path = dir / "L.DBF";
  Table::create(path, {{"N", FieldType::Numeric, 6}});
  auto holder = Table::open(path);
  auto other = Table::open(path);
  other->append({{"N", 1.0}});
  // The refused appends below wait for the lock until this time is up; a short wait keeps the test
  // quick.
  const ShortLockWait wait(50);
  {
    AppendLock lock(*holder);
    try {
      other->append({{"N", 2.0}});
      ADD_FAILURE() << "appended while another opener held the append lock";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.number(), static_cast<int>(ErrorNumber::RecordInUse)) << e.what();
    }
    other->go(1);
    other->replace("N", 10.0);  // record writes take their record lock only
    {
      // A second lock on the same table must neither block against the first nor, when it ends,
      // release what the outer one holds.
      AppendLock nested(*holder);
      holder->append({{"N", 3.0}});
    }
    holder->append({{"N", 4.0}});  // the outer lock is still held: the other is still refused
    EXPECT_THROW(other->appendBlank(), EngineError);
  }
  other->append({{"N", 5.0}});
  std::vector<double> values;
  for (other->goTop(); !other->eof(); other->skip()) values.push_back(other->number("N"));
  // In record order: 1 was replaced by 10 while the lock was held, 3 and 4 are the holder's, and 5
  // was appended after the release. The refused 2 and the refused blank record left nothing
  // behind.
  EXPECT_EQ(values, (std::vector<double>{10, 3, 4, 5}));
}

TEST(AppendLock, NumbersReadAndAppendedUnderItAreDistinctBetweenProcesses) {
  testing::TempDir dir;
  const auto path = dir / "N.DBF";
  Table::create(path, {{"N", FieldType::Numeric, 6}});
  constexpr int kEach = 300;
  auto appendNext = [&path] {
    return forkChild([&path] {
      auto table = Table::open(path);
      for (int i = 0; i < kEach; ++i) {
        // Held for one round of the loop, from reading the highest number to appending the next.
        // Without it both processes could read the same last record and append the same number.
        AppendLock lock(*table);
        table->goBottom();
        // An empty table is at its end after goBottom, so the first number given out is 1.
        // Otherwise the last record holds the highest, since each append adds one to its
        // predecessor under the lock.
        const double highest = table->eof() ? 0 : table->number("N");
        table->append({{"N", highest + 1}});
      }
    });
  };
  pid_t a = appendNext();
  pid_t b = appendNext();
  EXPECT_EQ(waitChild(a), 0);
  EXPECT_EQ(waitChild(b), 0);
  auto table = Table::open(path);
  ASSERT_EQ(table->recordCount(), 2u * kEach);
  double expected = 1;
  for (table->goTop(); !table->eof(); table->skip()) {
    EXPECT_EQ(table->number("N"), expected++) << "record " << table->recno();
  }
}

TEST(TableLock, KeepsOtherOpenersFromEveryWriteButNotFromReading) {
  testing::TempDir dir;
  const auto path = dir / "W.DBF";
  Table::create(path, {{"N", FieldType::Numeric, 6}, {"NOTES", FieldType::Memo, 10}});
  auto holder = Table::open(path);
  auto other = Table::open(path);
  other->append({{"N", 1.0}, {"NOTES", std::string("first")}});
  const ShortLockWait wait(50);
  {
    TableLock lock(*holder);
    // Each kind of write is tried separately, and each must be refused with RecordInUse; the label
    // says which one went through if a case fails.
    const std::vector<std::pair<const char*, std::function<void()>>> writes = {
        {"append",
         [&] {
           other->append({{"N", 2.0}});
         }},
        {"replace", [&] { other->replace("N", 10.0); }},
        {"memo", [&] { other->replace("NOTES", std::string("changed")); }},
        {"delete", [&] { other->deleteRecord(); }},
    };
    other->go(1);
    for (const auto& [what, write] : writes) {
      try {
        write();
        ADD_FAILURE() << what << " went ahead under another opener's table lock";
      } catch (const EngineError& e) {
        EXPECT_EQ(e.number(), static_cast<int>(ErrorNumber::RecordInUse)) << what << e.what();
      }
    }
    // Going to the record again reads it afresh, so the checks see the table and not a value that
    // a refused replace may have left in memory.
    other->go(1);
    EXPECT_EQ(other->number("N"), 1.0);
    EXPECT_EQ(other->recordCount(), 1u);
  }
  // Once the lock is gone the same opener can write again, which shows that the refusals left it
  // usable.
  other->go(1);
  other->replace("N", 10.0);
  other->append({{"N", 2.0}});
  EXPECT_EQ(other->recordCount(), 2u);
}

}  // namespace
}  // namespace voltrell::engine
