// The in-memory file system behaves as the real one where the engine relies on it: locks
// that conflict between handles and go with their handle, handles that keep their file's bytes
// across a rename, and the open flags' errors.

#include "engine/io/memory_file_system.h"

#include <gtest/gtest.h>

#include "engine/error.h"
#include "engine/table.h"

namespace voltrell::engine {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes readAll(File& file) {
  Bytes bytes(file.size());
  file.readAt(0, std::as_writable_bytes(std::span(bytes)));
  return bytes;
}

int errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EngineError& e) {
    return e.number();
  }
  return 0;
}

TEST(MemoryFileSystem, LocksConflictBetweenHandlesAndGoWithTheirHandle) {
  io::MemoryFileSystem fs;
  fs.add("T.DBF", Bytes(10));
  auto first = fs.open("T.DBF", OpenFlags::ReadWrite);
  auto second = fs.open("T.DBF", OpenFlags::ReadOnly);
  EXPECT_TRUE(first->tryLock(100, 10, LockType::Exclusive));
  EXPECT_TRUE(first->tryLock(100, 1, LockType::Shared));  // its own lock changes type
  EXPECT_TRUE(second->tryLock(100, 1, LockType::Shared));
  EXPECT_FALSE(second->tryLock(105, 1, LockType::Shared));  // still exclusive past the change
  first->unlock(104, 2);
  EXPECT_TRUE(second->tryLock(105, 1, LockType::Exclusive));
  EXPECT_FALSE(second->tryLock(0, 0, LockType::Exclusive));  // length 0: to the end of the file
  first.reset();
  EXPECT_TRUE(second->tryLock(0, 0, LockType::Exclusive));
}

TEST(MemoryFileSystem, AHandleKeepsItsBytesAfterARenameAndOpenFlagsFailAsTheRealOnes) {
  io::MemoryFileSystem fs;
  fs.add("A", {1, 2, 3});
  fs.add("B", {9});
  auto a = fs.open("A", OpenFlags::ReadOnly);
  fs.rename("B", "A");
  EXPECT_EQ(readAll(*a), (Bytes{1, 2, 3}));
  EXPECT_EQ(fs.bytes("./A"), Bytes{9});
  EXPECT_FALSE(fs.exists("B"));

  const int notFound = static_cast<int>(ErrorNumber::FileNotFound);
  EXPECT_EQ(errorOf([&] { fs.open("B", OpenFlags::ReadOnly); }), notFound);
  EXPECT_EQ(errorOf([&] { fs.open("B", OpenFlags::ReadWrite); }), notFound);
  EXPECT_FALSE(fs.exists("B"));
  EXPECT_EQ(errorOf([&] { fs.open("A", OpenFlags::CreateNew); }),
            static_cast<int>(ErrorNumber::FileExists));
  const Bytes one{0};
  EXPECT_EQ(errorOf([&] { a->writeAt(0, std::as_bytes(std::span(one))); }),
            static_cast<int>(ErrorNumber::WriteFailed));
  fs.open("A", OpenFlags::CreateOrReplace);
  EXPECT_EQ(fs.bytes("A"), Bytes{});
}

// A table lives in it as on disk: written, rewritten by pack (renames), read back, and an
// exclusive opening excludes any other.
TEST(MemoryFileSystem, HoldsATableThroughWritesAndPack) {
  io::MemoryFileSystem fs;
  {
    auto table =
        Table::create("T.DBF", {{"CODE", FieldType::Character, 4}, {"NOTES", FieldType::Memo}},
                      {.fileSystem = &fs});
    table->createTag({"CODE", "CODE", ""});
    for (const char* code : {"b", "a", "c"})
      table->append({{"CODE", std::string(code)}, {"NOTES", std::string(100, *code)}});
    table->go(2);
    table->deleteRecord();
    EXPECT_EQ(errorOf([&] { Table::open("T.DBF", {.fileSystem = &fs}); }),
              static_cast<int>(ErrorNumber::FileInUse));
    table->pack();
  }
  auto table = Table::open("T.DBF", {.readOnly = true, .fileSystem = &fs});
  table->setOrder("CODE");
  std::string seen;
  for (table->goTop(); !table->eof(); table->skip())
    seen += table->text("CODE") + table->text("NOTES").substr(0, 1);
  EXPECT_EQ(seen, "b   bc   c");
}

}  // namespace
}  // namespace voltrell::engine
