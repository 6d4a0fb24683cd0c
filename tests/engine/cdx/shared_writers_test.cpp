// Two processes appending, replacing and deleting in the same table at once, through the
// table in shared use: afterwards every tag holds exactly the right key of every record.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "cdx_test_support.h"
#include "engine/cdx/index_checker.h"
#include "engine/table.h"

namespace voltrell::engine::cdx {
namespace {

using testing::tagSpec;
using testing::TempFolder;

constexpr int kPerWriter = 400;

// Appends, rewrites and deletes its own records; returns the exit status for the parent.
int writer(const std::filesystem::path& path, int id) {
  // An exception must not leave the child process, so it is turned into exit status 1.
  try {
    auto table = Table::open(path);
    for (int i = 0; i < kPerWriter; ++i) {
      table->appendBlank();
      // Names repeat every 37 records, which gives duplicate keys; the id keeps the two writers'
      // names apart.
      std::string name = "W" + std::to_string(id) + "-" + std::to_string(i % 37);
      // The day stays within 1 to 28, so each combination is a real date and the result can be
      // dereferenced.
      table->replace({{"NAME", Value(name)},
                      {"WRITER", Value(static_cast<double>(id))},
                      {"EDATE", Value(*Date::fromYmd(2000 + i % 20, 1 + i % 12, 1 + i % 28))}});
      if (i % 5 == 4) table->replace("NAME", Value(name + "-renamed"));
      // A record can be both renamed and deleted, as at i = 34.
      if (i % 7 == 6) table->deleteRecord();
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "writer %d: %s\n", id, e.what());
    return 1;
  }
}

TEST(SharedWriters, TwoProcessesKeepEveryTagConsistent) {
  TempFolder folder;
  auto path = folder / "shared.dbf";
  {
    auto table = Table::create(path, {{"NAME", FieldType::Character, 20},
                                      {"WRITER", FieldType::Numeric, 2},
                                      {"EDATE", FieldType::Date}});
    // The creating handle is let go before the same table is opened exclusively.
    table.reset();
    OpenOptions exclusive;
    exclusive.mode = OpenMode::Exclusive;
    auto owner = Table::open(path, exclusive);
    owner->createTag(tagSpec("NAME", "NAME"));
    owner->createTag(tagSpec("WHEN", "STR(WRITER,2)+DTOS(EDATE)", "", true));
    owner->createTag(tagSpec("LIVE", "UPPER(NAME)", "!DELETED()"));
    owner->createTag(tagSpec("FIRSTNAME", "NAME", "", false, true));
  }
  std::vector<pid_t> children;
  for (int id = 1; id <= 2; ++id) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // _exit ends the child here, without returning into the test body or running destructors and
    // exit handlers copied from the parent.
    if (pid == 0) ::_exit(writer(path, id));
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A child killed by a signal has no exit status, so WIFEXITED is tested first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  OpenOptions readOnly;
  readOnly.readOnly = true;
  auto table = Table::open(path, readOnly);
  // Records marked deleted still count: 2 * 400 = 800.
  ASSERT_EQ(table->recordCount(), 2u * kPerWriter);
  IndexContext context;
  context.fileSystem = &FileSystem::real();
  context.path = folder / "shared.cdx";
  context.fields = &table->fields();
  context.readOnly = true;
  context.codePageMark = table->codePageMark();
  auto index = openStructuralIndex(context);
  const std::uint32_t count = table->recordCount();
  // Hands the checker a record by moving the table to it; a number outside 1 to count returns
  // false before go is called.
  auto problems = checkIndex(*index, [&](std::uint32_t recno, RecordView& view) {
    if (recno < 1 || recno > count) return false;
    table->go(recno);
    view = table->record();
    return true;
  });
  // Comparing with an empty list makes a failure print the problems found.
  EXPECT_EQ(problems, std::vector<std::string>{});
}

}  // namespace
}  // namespace voltrell::engine::cdx
