#pragma once
// A FileSystem for tests that forwards to another one and fails on demand: a write that
// fails, a short write, a full disk, a refused lock, a failed flush or rename, a process
// killed before a write, or a short read, after a chosen number of matching operations. Errors
// are the engine's (kind Io, number WriteFailed).

#include <memory>
#include <string>
#include <vector>

#include "engine/file.h"

namespace voltrell::engine::io {

enum class Fault {
  FailWrite,        // writeAt throws, nothing written
  ShortWrite,       // writeAt writes the first half, then throws
  DiskFull,         // writeAt keeps the bytes inside the current size, then throws (no space)
  RefuseLock,       // tryLock returns false
  FailSync,         // sync / syncFolder throw
  FailRename,       // rename throws, nothing renamed
  KillBeforeWrite,  // the process is killed (SIGKILL) just before the write, as a writer dies
  KillInsideWrite,  // the bytes up to the first 4 KiB page boundary the write spans reach the
                    // file, then the process is killed, as the kernel stops a write between pages
  ShortRead,        // readAt reads the first half of what was asked, readVectorAt fills the
                    // first half of its buffers
};

const char* faultName(Fault fault);  // the enumerator's name, e.g. "ShortWrite"

class FaultyFileSystem final : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& base = FileSystem::real());
  ~FaultyFileSystem() override;

  // The next `after` operations that the fault applies to succeed, then it fires: once, or
  // on every later one when `sticky`. Only files whose path contains `pathPart` count.
  void arm(Fault fault, int after = 0, bool sticky = false, std::string pathPart = {});
  void disarm();
  int fired() const;  // how often the armed fault fired

  // Once recordOperations() is called, writes, file syncs and renames are kept in order
  // (consecutive writes to one file once), so a test can see that a file was synced after
  // its last write and before it was renamed.
  struct Operation {
    enum Kind { Write, Sync, Rename } kind;
    std::filesystem::path path;  // the file written or synced, the source of a rename
  };
  void recordOperations();
  const std::vector<Operation>& operations() const;

  std::unique_ptr<File> open(const std::filesystem::path& path, OpenFlags flags) override;
  bool exists(const std::filesystem::path& path) override;
  void rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  void remove(const std::filesystem::path& path) override;
  void syncFolder(const std::filesystem::path& folder) override;

  struct State;

 private:
  FileSystem& base_;
  std::shared_ptr<State> state_;
};

}  // namespace voltrell::engine::io
