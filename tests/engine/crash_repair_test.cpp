// A writer that dies part-way through a change of records and tags leaves the index's in-flight
// mark; the next opening rebuilds the tags from the records and says so. A live writer's mark
// is left alone, handles that were open when a writer died refuse the index, and an opening
// that cannot have the table to itself waits and then refuses instead of reading a wrong index.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "engine/error.h"
#include "engine/fpt/memo_format.h"
#include "engine/io/faulty_file_system.h"
#include "engine/table.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace voltrell::engine {
namespace {

using testing::forkChild;
using testing::waitChild;

constexpr std::uint32_t kRecords = 30;

// Names as the table holds them (padded to the field's width).
std::string padded(std::string name) {
  name.resize(20, ' ');
  return name;
}
std::string nameOf(int n) { return padded("Name " + std::to_string(n * 7 % kRecords)); }
std::string memoOf(int n) { return "memo " + std::to_string(n); }
// Longer than memoOf: a replace moves it to new blocks, which never tears.
std::string newMemoOf(int n) { return std::string(200, 'r') + std::to_string(n); }
Date dateOf(int n) { return *Date::fromYmd(2020, 1 + n % 12, 1 + n % 28); }

std::vector<std::pair<std::string, Value>> valuesOf(int n, const std::string& name,
                                                    const std::string& memo) {
  return {{"N", static_cast<double>(n)}, {"NAME", name}, {"EDATE", dateOf(n)}, {"NOTES", memo}};
}

// Records 1..kRecords under four tags: a character key, a date key joined with a field, a
// descending numeric key and a FOR clause that deleting changes.
void makeTable(const std::filesystem::path& path) {
  auto table = Table::create(path, {{"N", FieldType::Numeric, 8},
                                    {"NAME", FieldType::Character, 20},
                                    {"EDATE", FieldType::Date, 8},
                                    {"NOTES", FieldType::Memo}});
  for (int n = 1; n <= static_cast<int>(kRecords); ++n)
    table->append(valuesOf(n, nameOf(n), memoOf(n)));
  table->createTag({"NAME", "NAME", ""});
  table->createTag({"WHEN", "DTOS(EDATE)+NAME", ""});
  table->createTag({"NDOWN", "N", "", true});
  table->createTag({"LIVE", "NAME", "!DELETED()"});
}

std::string markBytes(const std::filesystem::path& cdx) {
  std::ifstream in(cdx, std::ios::binary);
  std::string bytes(4, '\0');
  in.seekg(24);
  in.read(bytes.data(), 4);
  return bytes;
}

void setMark(const std::filesystem::path& cdx, const std::string& mark) {
  std::fstream out(cdx, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(24);
  out.write(mark.data(), 4);
}

// Collects what engineSettings().repairLog is told while it lives.
struct RepairLog {
  RepairLog() {
    engineSettings().repairLog = [this](const std::string& notice) { notices.push_back(notice); };
  }
  ~RepairLog() { engineSettings().repairLog = nullptr; }
  std::vector<std::string> notices;
};

struct LockWait {
  explicit LockWait(int milliseconds) : saved(engineSettings().lockWaitMilliseconds) {
    engineSettings().lockWaitMilliseconds = milliseconds;
  }
  ~LockWait() { engineSettings().lockWaitMilliseconds = saved; }
  int saved;
};

class CrashRepair : public ::testing::Test {
 protected:
  void SetUp() override { makeTable(path); }
  testing::TempDir dir;
  std::filesystem::path path = dir / "R.DBF";
  std::filesystem::path cdx = dir / "R.CDX";
};

// --- a writer killed before each write of a change

enum class Work { Append, Replace, Delete, AppendBatch };

struct KillCase {
  const char* name;
  Work work;
  OpenMode mode;
};

void runWork(Table& table, Work work) {
  switch (work) {
    case Work::Append:
      table.append(valuesOf(100, "Appended", newMemoOf(100)));
      break;
    case Work::Replace:
      table.go(7);
      table.replace(valuesOf(7, "Renamed", newMemoOf(7)));
      break;
    case Work::Delete:
      table.go(9);
      table.deleteRecord();
      break;
    case Work::AppendBatch: {
      AppendBatch batch(table);
      for (int n = 101; n <= 103; ++n) table.append(valuesOf(n, "Batched", newMemoOf(n)));
      batch.commit();
      break;
    }
  }
}

// Every record holds what one finished write, or the one before it, gave it.
void expectRecordsWhole(Table& table, Work work) {
  const std::uint32_t count = table.recordCount();
  const std::uint32_t added = work == Work::Append ? 1 : work == Work::AppendBatch ? 3 : 0;
  ASSERT_TRUE(count == kRecords || count == kRecords + added) << count;
  for (std::uint32_t n = 1; n <= count; ++n) {
    table.go(n);
    const int i = static_cast<int>(n);
    const bool changed =
        (n > kRecords) || (work == Work::Replace && n == 7 && table.text("NAME") != nameOf(i));
    EXPECT_EQ(table.number("N"),
              n > kRecords ? (work == Work::Append ? 100 : 100 + i - kRecords) : i);
    if (!changed) {
      EXPECT_EQ(table.text("NAME"), nameOf(i)) << n;
      EXPECT_EQ(table.text("NOTES"), memoOf(i)) << n;
    } else {
      EXPECT_EQ(table.text("NOTES"), newMemoOf(static_cast<int>(table.number("N")))) << n;
    }
    EXPECT_EQ(table.deleted(), work == Work::Delete && n == 9 && table.deleted()) << n;
  }
}

class WriterKilledBeforeAWrite : public CrashRepair,
                                 public ::testing::WithParamInterface<KillCase> {};

// Write k of the change is the one the writer dies before, for every k until the change (and
// the closing of the table) gets through: the mark is the first write, the opening repairs
// whenever it is left, and the checker is clean after every kill.
TEST_P(WriterKilledBeforeAWrite, BeforeAnyWriteOfTheChangeTheNextOpeningRepairsWhatItLeft) {
  const KillCase c = GetParam();
  testing::TempDir templateDir;
  for (const char* ext : {".DBF", ".FPT", ".CDX"})
    std::filesystem::copy_file(dir / ("R" + std::string(ext)),
                               templateDir / ("R" + std::string(ext)));
  int damaged = 0;  // kill points that left the tags out of step
  for (int k = 0;; ++k) {
    SCOPED_TRACE("killed before write " + std::to_string(k));
    for (const char* ext : {".DBF", ".FPT", ".CDX"})
      std::filesystem::copy_file(templateDir / ("R" + std::string(ext)),
                                 dir / ("R" + std::string(ext)),
                                 std::filesystem::copy_options::overwrite_existing);
    pid_t child = forkChild([&] {
      io::FaultyFileSystem dying;
      auto table = Table::open(path, {.mode = c.mode, .fileSystem = &dying});
      dying.arm(io::Fault::KillBeforeWrite, k);
      runWork(*table, c.work);
    });
    const int exit = waitChild(child);
    if (exit == 0) break;
    ASSERT_EQ(exit, -1) << "the writer failed instead of dying";
    ASSERT_LT(k, 100) << "the change never got through";

    {  // What the writer left, read past the mark.
      testing::TempDir look;
      for (const char* ext : {".DBF", ".FPT", ".CDX"})
        std::filesystem::copy_file(dir / ("R" + std::string(ext)), look / ("R" + std::string(ext)));
      setMark(look / "R.CDX", std::string(4, '\0'));
      try {
        auto left = Table::open(look / "R.DBF");
        damaged += testing::indexProblems(*left, look / "R.CDX").empty() ? 0 : 1;
      } catch (const EngineError&) {
        ++damaged;
      }
    }

    // The mark is the change's first write; the last ones (closing the memo file) may follow
    // its clearing.
    const bool marked = markBytes(cdx) != std::string(4, '\0');
    if (k <= 1) {
      EXPECT_EQ(marked, k == 1);
    }
    RepairLog log;
    auto table = Table::open(path);
    EXPECT_EQ(!table->repairNotice().empty(), marked) << table->repairNotice();
    if (marked) {
      EXPECT_NE(table->repairNotice().find("R.CDX"), std::string::npos) << table->repairNotice();
      EXPECT_EQ(log.notices, std::vector<std::string>{table->repairNotice()});
    }
    EXPECT_EQ(markBytes(cdx), std::string(4, '\0'));
    expectRecordsWhole(*table, c.work);
    EXPECT_EQ(testing::indexProblems(*table, cdx), std::vector<std::string>{});
    // The table takes changes again, and its index follows them.
    table->append(valuesOf(200, "After", memoOf(200)));
    table->setOrder("NAME");
    EXPECT_TRUE(table->seek("After"));
    EXPECT_EQ(testing::indexProblems(*table, cdx), std::vector<std::string>{});
  }
  EXPECT_GT(damaged, 0) << "no kill point left the tags out of step: the test shows nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, WriterKilledBeforeAWrite,
    ::testing::Values(KillCase{"AppendShared", Work::Append, OpenMode::Shared},
                      KillCase{"AppendExclusive", Work::Append, OpenMode::Exclusive},
                      KillCase{"ReplaceShared", Work::Replace, OpenMode::Shared},
                      KillCase{"ReplaceExclusive", Work::Replace, OpenMode::Exclusive},
                      KillCase{"DeleteShared", Work::Delete, OpenMode::Shared},
                      KillCase{"DeleteExclusive", Work::Delete, OpenMode::Exclusive},
                      KillCase{"AppendBatch", Work::AppendBatch, OpenMode::Exclusive}),
    [](const auto& row) { return std::string(row.param.name); });

// --- live writers and handles that were open

// A writer held in the middle of its change (waiting for the memo allocation lock, with its
// mark set and the index lock held) is alive: a second opening leaves its mark alone, waits for
// its change and sees it.
TEST_F(CrashRepair, ALiveWritersMarkIsNotRepaired) {
  testing::Pipe opened;
  testing::Pipe go;
  pid_t writer = forkChild([&] {
    engineSettings().lockWaitMilliseconds = 20'000;
    auto table = Table::open(path);
    opened.send(1);
    go.receive();
    table->go(5);
    table->replace(valuesOf(5, "Renamed", newMemoOf(5)));
  });
  opened.closeWriter();
  ASSERT_EQ(opened.receive(), 1);
  auto memo = FileSystem::real().open(dir / "R.FPT", OpenFlags::ReadWrite);
  ASSERT_TRUE(memo->tryLock(fpt::kAllocationLock, 1, LockType::Exclusive));
  go.send(1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (markBytes(cdx) != "CHNG" && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(markBytes(cdx), "CHNG");

  // The opening below finds the mark and the index lock taken; the writer goes on once the
  // memo lock is let go.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    memo->unlock(fpt::kAllocationLock, 1);
  });
  RepairLog log;
  auto table = Table::open(path);
  release.join();
  EXPECT_EQ(waitChild(writer), 0);
  EXPECT_EQ(table->repairNotice(), "");
  EXPECT_TRUE(log.notices.empty());
  table->setOrder("NAME");
  ASSERT_TRUE(table->seek("Renamed"));
  EXPECT_EQ(table->recno(), 5u);
  EXPECT_EQ(table->text("NOTES"), newMemoOf(5));
  EXPECT_EQ(testing::indexProblems(*table, cdx), std::vector<std::string>{});
}

// A handle open when another user's writer died refuses the index instead of reading it; an
// opening, read-only or not, waits for the table to be its own, then refuses; once the other
// handle is closed, a read-only opening repairs the index.
TEST_F(CrashRepair, HandlesOpenWhenAWriterDiedRefuseTheIndexUntilAnOpeningAloneRepairsIt) {
  auto open = Table::open(path);
  open->setOrder("NAME");
  open->goTop();
  pid_t writer = forkChild([&] {
    io::FaultyFileSystem dying;
    auto table = Table::open(path, {.fileSystem = &dying});
    table->go(3);
    dying.arm(io::Fault::KillBeforeWrite, 3);  // after the mark, the memo and the record
    table->replace(valuesOf(3, "Renamed", newMemoOf(3)));
  });
  ASSERT_EQ(waitChild(writer), -1);
  ASSERT_EQ(markBytes(cdx), "CHNG");

  auto refusesTheIndex = [](const std::function<void()>& use) {
    try {
      use();
      ADD_FAILURE() << "the index was used";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.number(), static_cast<int>(ErrorNumber::IndexCorrupt)) << e.what();
      EXPECT_NE(e.message().find("stopped in the middle of a change"), std::string::npos)
          << e.what();
    }
  };
  refusesTheIndex([&] { open->goTop(); });
  refusesTheIndex([&] { open->seek("Name 1"); });
  refusesTheIndex([&] {
    open->setOrder("");
    open->go(4);
    open->replace("NAME", std::string("Elsewhere"));
  });
  open->go(4);
  EXPECT_EQ(open->text("NAME"), nameOf(4)) << "the refused replace wrote the record";
  {
    LockWait shortWait(100);
    for (bool readOnly : {true, false}) {
      refusesTheIndex([&] { Table::open(path, {.readOnly = readOnly}); });
    }
  }
  open.reset();

  auto reader = Table::open(path, {.readOnly = true});
  EXPECT_NE(reader->repairNotice(), "");
  EXPECT_EQ(testing::indexProblems(*reader, cdx), std::vector<std::string>{});
}

// A writer killed while it is not changing anything: in shared use its mark went with its last
// change, and nothing is repaired; in exclusive use the mark stays from its first write until
// it closes, and the next opening rebuilds the index (harmless: the tags are rebuilt as they were).
TEST_F(CrashRepair, AWriterKilledWhileIdleIsRepairedOnlyAfterExclusiveUse) {
  for (OpenMode mode : {OpenMode::Shared, OpenMode::Exclusive}) {
    SCOPED_TRACE(mode == OpenMode::Shared ? "shared" : "exclusive");
    testing::Pipe done;
    pid_t writer = forkChild([&] {
      auto table = Table::open(path, {.mode = mode});
      table->append(valuesOf(kRecords + 1, "Idle", memoOf(kRecords + 1)));
      done.send(1);
      for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    });
    done.closeWriter();
    ASSERT_EQ(done.receive(), 1);
    ::kill(writer, SIGKILL);
    ASSERT_EQ(waitChild(writer), -1);

    auto table = Table::open(path);
    EXPECT_EQ(!table->repairNotice().empty(), mode == OpenMode::Exclusive) << table->repairNotice();
    table->setOrder("NAME");
    EXPECT_TRUE(table->seek("Idle"));
    EXPECT_EQ(testing::indexProblems(*table, cdx), std::vector<std::string>{});
  }
}

// A repair that fails (any write, sync or rename of it, a full disk) throws from the opening and
// leaves the index marked (or already rebuilt): the next opening repairs what the writer left.
TEST_F(CrashRepair, ARepairThatFailsLeavesTheMarkForTheNextOpening) {
  // The tags of records 1..kRecords, the table one record on: what a writer killed between the
  // record and its tags leaves.
  const auto tagsBefore = testing::fileBytes(cdx);
  Table::open(path)->append(valuesOf(kRecords + 1, "Unindexed", memoOf(kRecords + 1)));
  testing::TempDir templateDir;
  for (const char* ext : {".DBF", ".FPT"})
    std::filesystem::copy_file(dir / ("R" + std::string(ext)),
                               templateDir / ("R" + std::string(ext)));
  for (const char* mark : {"CHNG", "EXCL"})
    for (io::Fault fault : {io::Fault::FailWrite, io::Fault::ShortWrite, io::Fault::DiskFull,
                            io::Fault::FailSync, io::Fault::FailRename}) {
      SCOPED_TRACE(std::string(mark) + " " + io::faultName(fault));
      for (int step = 0;; ++step) {
        SCOPED_TRACE("failing at step " + std::to_string(step));
        for (const char* ext : {".DBF", ".FPT"})
          std::filesystem::copy_file(templateDir / ("R" + std::string(ext)),
                                     dir / ("R" + std::string(ext)),
                                     std::filesystem::copy_options::overwrite_existing);
        testing::writeFileBytes(cdx, tagsBefore);
        setMark(cdx, mark);
        io::FaultyFileSystem failing;
        failing.arm(fault, step);
        std::unique_ptr<Table> opened;
        try {
          opened = Table::open(path, {.fileSystem = &failing});
        } catch (const EngineError&) {
          const bool marked = markBytes(cdx) != std::string(4, '\0');
          auto table = Table::open(path);
          EXPECT_EQ(table->repairNotice() != "", marked);
          EXPECT_EQ(testing::indexProblems(*table, cdx), std::vector<std::string>{});
          continue;
        }
        EXPECT_NE(opened->repairNotice(), "");
        EXPECT_EQ(testing::indexProblems(*opened, cdx), std::vector<std::string>{});
        EXPECT_GT(step, 0) << "the repair was never hit";
        break;
      }
    }
}

// The mark lives in bytes other tools ignore and is there only while a change is in flight (in
// exclusive use, while the writing handle is open).
TEST_F(CrashRepair, TheMarkIsClearWheneverNoChangeIsInFlight) {
  {
    auto shared = Table::open(path);
    shared->append(valuesOf(kRecords + 1, "Shared", memoOf(kRecords + 1)));
    EXPECT_EQ(markBytes(cdx), std::string(4, '\0'));
  }
  {
    auto exclusive = Table::open(path, {.mode = OpenMode::Exclusive});
    EXPECT_EQ(markBytes(cdx), std::string(4, '\0')) << "opening writes nothing";
    exclusive->go(1);
    exclusive->replace("NAME", std::string("Exclusive"));
    EXPECT_EQ(markBytes(cdx), "EXCL");
  }
  EXPECT_EQ(markBytes(cdx), std::string(4, '\0'));
}

// Trailing bytes after the records of a table that carries no mark are no records: no opening
// counts them or changes the files.
TEST(HeldCount, NoOpeningChangesAForeignTableWithBytesAfterItsRecords) {
  testing::TempDir dir;
  const auto dbf = testing::copyForeignTable("appl", dir.path());
  auto bytes = testing::fileBytes(dbf);
  bytes.insert(bytes.end(), {'t', 'r', 'a', 'i', 'l', 'i', 'n', 'g', ' ', 'b', 'y', 't', 'e', 's'});
  testing::writeFileBytes(dbf, bytes);
  std::map<std::filesystem::path, std::vector<std::uint8_t>> before;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    before[entry.path()] = testing::fileBytes(entry.path());
  std::uint32_t count = 0;
  for (const OpenOptions& opening :
       {OpenOptions{OpenMode::Exclusive}, OpenOptions{OpenMode::Shared},
        OpenOptions{OpenMode::Shared, true}}) {
    auto table = Table::open(dbf, opening);
    EXPECT_EQ(table->repairNotice(), "");
    if (count == 0) count = table->recordCount();
    EXPECT_EQ(table->recordCount(), count);
  }
  for (const auto& [path, was] : before) EXPECT_EQ(testing::fileBytes(path), was) << path;
}

}  // namespace
}  // namespace voltrell::engine
