// Write failures injected through the file interface (failed, short and out-of-space
// writes, failed flushes and renames, refused locks) at every step of each write: the
// write reports a clear error and the table reads as before it (a rewrite: as before, or
// whole as after once its rename set was committed).

#include <gtest/gtest.h>

#include <functional>

#include "engine/error.h"
#include "engine/io/faulty_file_system.h"
#include "engine/table.h"
#include "support/test_support.h"

namespace voltrell::engine {
namespace {

using io::Fault;
using io::FaultyFileSystem;

// Opens through the ordinary file system, so an injected fault cannot disturb the reading. Equal
// dumps mean the same record count, field names, deletion marks and values of the non-system
// fields, memo text included.
std::string dump(const std::filesystem::path& path) {
  auto table = Table::open(path, {OpenMode::Shared, true});
  std::string text = std::to_string(table->recordCount()) + "\n";
  for (const Field& f : table->fields()) text += f.name + " ";
  for (table->goTop(); !table->eof(); table->skip()) {
    text += table->deleted() ? "\n*" : "\n ";
    for (const Field& f : table->fields())
      if (!f.isSystem()) text += table->text(f.name) + "|";
  }
  return text;
}

struct Operation {
  std::string name;
  OpenMode mode;
  bool grows;  // writes past the end of a file (a full disk can stop it)
  std::function<void(Table&)> run;
};

struct FaultCase {
  Operation op;
  Fault fault;
  friend void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.op.name; }
};

// Each case starts from four records with memos of 20, 40, 60 and 80 characters, the second record
// deleted.
class InjectedFault : public ::testing::TestWithParam<FaultCase> {
 protected:
  void SetUp() override {
    auto table =
        Table::create(path, {{"CODE", FieldType::Character, 6}, {"NOTES", FieldType::Memo}});
    for (int i = 1; i <= 4; ++i) {
      table->appendBlank();
      table->replace({{"CODE", "R" + std::to_string(i)}, {"NOTES", std::string(20 * i, 'a')}});
    }
    // Gives pack a record to drop; without it the dumps before and after would match and the test
    // would stop at its ASSERT_NE.
    table->go(2);
    table->deleteRecord();
  }
  // Empties the directory first, so that files left by a failed attempt do not carry over into the
  // next one.
  void restore(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& files) {
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      std::filesystem::remove(entry.path());
    for (const auto& [name, bytes] : files) testing::writeFileBytes(dir / name, bytes);
  }
  // Takes every file in the directory, so that whatever the table keeps beside F.DBF is put back
  // with it.
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> snapshot() {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      files.emplace_back(entry.path().filename().string(), testing::fileBytes(entry.path()));
    return files;
  }

  // Must stay ahead of path, whose initialiser uses it: members are initialised in the order of
  // declaration.
  testing::TempDir dir;
  std::filesystem::path path = dir / "F.DBF";
};

// A first run without faults gives the expected result. Then the operation is repeated from the
// same files with the fault armed one step later each time, until a run gets through. If steps 0
// to 4 throw and step 5 succeeds, failures ends at 5 and the loop stops there. The bound of 200
// keeps it finite should every step throw.
TEST_P(InjectedFault, LeavesTheTableAsBeforeTheFailedWrite) {
  const FaultCase& c = GetParam();
  const auto files = snapshot();
  const std::string before = dump(path);
  std::string after;
  {
    auto table = Table::open(path, {c.op.mode});
    c.op.run(*table);
  }
  after = dump(path);
  ASSERT_NE(after, before) << "the operation changes the table";

  int failures = 0;
  for (int step = 0; step < 200; ++step) {
    restore(files);
    // Declared before the table that is given its address, so that it is destroyed after it.
    FaultyFileSystem fs;
    auto table = Table::open(path, {c.op.mode, false, &fs});
    // Armed only once the table is open, so that the steps are counted within the operation and
    // not within the opening.
    fs.arm(c.fault, step);
    try {
      c.op.run(*table);
    } catch (const EngineError& e) {
      ++failures;
      EXPECT_FALSE(std::string(e.what()).empty());
      // The table closes while the fault file system is still as the operation left it; only then
      // is the state on disk read back.
      table.reset();
      fs.disarm();
      const std::string now = dump(path);
      // The prefix of the operation's name decides what is accepted: only names that start with
      // "Rewrite" may report an error and still leave the finished result. Renaming an operation
      // can therefore loosen or tighten this check.
      EXPECT_TRUE(now == before || (now == after && c.op.name.rfind("Rewrite", 0) == 0))
          << c.op.name << " failing at step " << step << ": " << e.what() << "\n"
          << now;
      continue;
    }
    // A run that reports success must not have met the fault at all, or an error was swallowed.
    EXPECT_EQ(fs.fired(), 0) << "a fault fired but the operation reported success at step " << step;
    table.reset();
    EXPECT_EQ(dump(path), after);
    break;
  }
  // Guards against a case that passes without testing anything. Failed flushes and renames are
  // exempt, and a full disk counts only for operations that grow a file: a replace in place may
  // succeed at step 0 with no failures.
  if (c.fault != Fault::FailSync && c.fault != Fault::FailRename &&
      (c.fault != Fault::DiskFull || c.op.grows)) {
    EXPECT_GT(failures, 0) << "the operation writes something";
  }
}

const Operation kAppend{"Append", OpenMode::Shared, true, [](Table& t) { t.appendBlank(); }};
const Operation kAppendValues{
    "AppendValues", OpenMode::Shared, true, [](Table& t) {
      t.append({{"CODE", std::string("NEW")}, {"NOTES", std::string(90, 'v')}});
    }};
const Operation kAppendValuesExclusive{
    "AppendValuesExclusive", OpenMode::Exclusive, true, [](Table& t) {
      t.append({{"NOTES", std::string(200, 'x')}, {"CODE", std::string("EXCL")}});
    }};
// Six characters fill CODE exactly and the memo is left alone, so no file needs to grow.
const Operation kReplace{"Replace", OpenMode::Shared, false, [](Table& t) {
                           t.go(3);
                           t.replace("CODE", std::string("CHANGE"));
                         }};
const Operation kMemoGrows{
    "MemoGrows", OpenMode::Shared, true, [](Table& t) {
      t.go(1);
      t.replace({{"CODE", std::string("GROWN")}, {"NOTES", std::string(500, 'g')}});
    }};
// A memo that would fit its old blocks goes to fresh ones all the same: the file grows.
const Operation kMemoFitsOldBlocks{"MemoFitsOldBlocks", OpenMode::Shared, true, [](Table& t) {
                                     t.go(4);
                                     t.replace("NOTES", std::string(70, 'p'));
                                   }};
// Record 1 is still live. Record 2 is already deleted, so deleting that one would not change the
// dump.
const Operation kDelete{"Delete", OpenMode::Shared, false, [](Table& t) {
                          t.go(1);
                          t.deleteRecord();
                        }};
const Operation kPack{"RewritePack", OpenMode::Exclusive, true, [](Table& t) { t.pack(); }};
// The dump lists field names, so the new field shows in it even while its values are blank.
const Operation kAddField{"RewriteAddField", OpenMode::Exclusive, true, [](Table& t) {
                            t.addField({"FLAG", FieldType::Logical});
                          }};

// Seven plain writes with three faults and two rewrites with five make 21 + 10 = 31 cases. Flush
// and rename faults are paired with the rewrites only.
std::vector<FaultCase> cases() {
  std::vector<FaultCase> all;
  for (const Operation& op : {kAppend, kAppendValues, kAppendValuesExclusive, kReplace, kMemoGrows,
                              kMemoFitsOldBlocks, kDelete})
    for (Fault f : {Fault::FailWrite, Fault::ShortWrite, Fault::DiskFull}) all.push_back({op, f});
  for (const Operation& op : {kPack, kAddField})
    for (Fault f :
         {Fault::FailWrite, Fault::ShortWrite, Fault::DiskFull, Fault::FailSync, Fault::FailRename})
      all.push_back({op, f});
  return all;
}

INSTANTIATE_TEST_SUITE_P(Writes, InjectedFault, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<FaultCase>& row) {
                           return row.param.op.name + "_" + io::faultName(row.param.fault);
                         });

TEST(RefusedLock, WriteFailsWithRecordInUseAfterItsWaitAndChangesNothing) {
  testing::TempDir dir;
  {
    auto table = Table::create(dir / "L.DBF", {{"CODE", FieldType::Character, 4}});
    table->appendBlank();
  }
  // Keeps each refused write's wait short. The setting is shared by the whole process, so it is
  // put back at the end of the test.
  engineSettings().lockWaitMilliseconds = 30;
  FaultyFileSystem fs;
  auto table = Table::open(dir / "L.DBF", {OpenMode::Shared, false, &fs});
  // Compares raw bytes and not a dump, so that even a header touched by a refused append would
  // show.
  const auto before = testing::fileBytes(dir / "L.DBF");
  for (const std::function<void()>& write : std::vector<std::function<void()>>{
           [&] { table->replace("CODE", std::string("X")); }, [&] { table->appendBlank(); },
           [&] {
             table->append({{"CODE", std::string("Y")}});
           },
           [&] { table->deleteRecord(); }}) {
    // Armed again before each write, so that each of the four meets the refusal from its first
    // step.
    fs.arm(Fault::RefuseLock, 0, true);
    try {
      write();
      ADD_FAILURE() << "written without its lock";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.number(), static_cast<int>(ErrorNumber::RecordInUse));
      EXPECT_EQ(e.kind(), ErrorKind::Locked);
    }
  }
  fs.disarm();
  EXPECT_EQ(testing::fileBytes(dir / "L.DBF"), before);
  engineSettings() = {};
}

}  // namespace
}  // namespace voltrell::engine
