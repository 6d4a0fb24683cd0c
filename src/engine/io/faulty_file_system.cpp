/*
 * Wraps another file system so that one armed fault strikes at a chosen operation, and otherwise
 * passes calls through. Each opened file is wrapped as well and shares one State with the file
 * system, so arming or disarming also affects files that are already open. Every faultable
 * operation asks `strikes` first, which filters by path, counts down and decides whether to fire.
 * The same State keeps the log of writes, syncs and renames once recording is on.
 */
#include "engine/io/faulty_file_system.h"

#include <algorithm>
#include <csignal>
#include <optional>

#include "engine/error.h"

namespace voltrell::engine::io {

const char* faultName(Fault fault) {
  switch (fault) {
    case Fault::FailWrite:
      return "FailWrite";
    case Fault::ShortWrite:
      return "ShortWrite";
    case Fault::DiskFull:
      return "DiskFull";
    case Fault::RefuseLock:
      return "RefuseLock";
    case Fault::FailSync:
      return "FailSync";
    case Fault::FailRename:
      return "FailRename";
    case Fault::KillBeforeWrite:
      return "KillBeforeWrite";
    case Fault::KillInsideWrite:
      return "KillInsideWrite";
    case Fault::ShortRead:
      return "ShortRead";
  }
  return "";
}

struct FaultyFileSystem::State {
  std::optional<Fault> fault;
  int remaining = 0;
  bool sticky = false;
  std::string pathPart;
  int fired = 0;
  bool recording = false;
  std::vector<FaultyFileSystem::Operation> operations;

  void note(FaultyFileSystem::Operation::Kind kind, const std::filesystem::path& path) {
    if (!recording) return;
    // Only back-to-back writes to one path merge: write, write, sync, write on the same file
    // leaves three entries, so a write after a sync stays visible.
    const bool repeat = !operations.empty() && kind == FaultyFileSystem::Operation::Write &&
                        operations.back().kind == kind && operations.back().path == path;
    if (!repeat) operations.push_back({kind, path});
  }

  // True when this operation of kind `kind` on `path` must fail.
  bool strikes(Fault kind, const std::filesystem::path& path) {
    // Other kinds and paths return before the countdown and so do not use it up. An empty
    // `pathPart` is found in every path.
    if (fault != kind || path.string().find(pathPart) == std::string::npos) return false;
    // With `after` 2, the first two matching calls pass and the third fires. The fourth passes
    // again unless `sticky` is set.
    if (remaining > 0) {
      --remaining;
      return false;
    }
    if (fired > 0 && !sticky) return false;
    ++fired;
    return true;
  }
  // A full disk only refuses writes that grow the file.
  bool writeFault(const std::filesystem::path& path, bool grows, Fault& which) {
    // One fault is armed at a time, so at most one of these kinds can count down in a call. A
    // write that does not grow the file skips `strikes` for DiskFull and leaves its countdown
    // alone.
    for (Fault kind : {Fault::FailWrite, Fault::ShortWrite, Fault::DiskFull}) {
      if ((kind != Fault::DiskFull || grows) && strikes(kind, path)) {
        which = kind;
        return true;
      }
    }
    return false;
  }
};

namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
  throw EngineError(ErrorKind::Io, ErrorNumber::WriteFailed, what,
                    path.string() + ": injected failure");
}

class FaultyFile final : public File {
 public:
  FaultyFile(std::unique_ptr<File> base, std::filesystem::path path,
             std::shared_ptr<FaultyFileSystem::State> state)
      : base_(std::move(base)), path_(std::move(path)), state_(std::move(state)) {}

  std::size_t readAt(std::uint64_t offset, std::span<std::byte> buffer) override {
    // The halves round down: 5 bytes asked become 2, and a vector of one buffer becomes none.
    if (state_->strikes(Fault::ShortRead, path_))
      return base_->readAt(offset, buffer.first(buffer.size() / 2));
    return base_->readAt(offset, buffer);
  }
  std::size_t readVectorAt(std::uint64_t offset,
                           std::span<const std::span<std::byte>> buffers) override {
    if (state_->strikes(Fault::ShortRead, path_))
      return base_->readVectorAt(offset, buffers.first(buffers.size() / 2));
    return base_->readVectorAt(offset, buffers);
  }
  void writeAt(std::uint64_t offset, std::span<const std::byte> data) override {
    // SIGKILL cannot be caught, so no destructor or pending flush runs afterwards.
    if (state_->strikes(Fault::KillBeforeWrite, path_)) std::raise(SIGKILL);
    if (state_->strikes(Fault::KillInsideWrite, path_)) {
      // The boundary is the first page end after `offset`. A write of 10000 bytes at 5000 has it
      // at 8192, so 3192 bytes reach the file; a write that stays inside one page leaves nothing.
      const std::uint64_t boundary = (offset / 4096 + 1) * 4096;
      if (boundary < offset + data.size()) base_->writeAt(offset, data.first(boundary - offset));
      std::raise(SIGKILL);
    }
    Fault which{};
    const std::uint64_t size = base_->size();
    // Noted before the fault is decided, so a write that then fails is in the log too. Syncs and
    // renames are noted only after they succeed.
    state_->note(FaultyFileSystem::Operation::Write, path_);
    if (!state_->writeFault(path_, offset + data.size() > size, which))
      return base_->writeAt(offset, data);
    if (which == Fault::ShortWrite) {
      base_->writeAt(offset, data.first(data.size() / 2));
      fail("Cannot write file", path_);
    }
    if (which == Fault::DiskFull) {
      // DiskFull fires only when the write passes the end, so `size - offset` is less than the
      // data's length. With size 1000, 300 bytes at 900 keep the first 100; a write starting at or
      // past the end keeps none.
      if (offset < size)
        base_->writeAt(offset, data.first(static_cast<std::size_t>(size - offset)));
      throw EngineError(ErrorKind::Io, ErrorNumber::WriteFailed, "Cannot write file",
                        path_.string() + ": No space left on device (injected)");
    }
    fail("Cannot write file", path_);
  }
  std::uint64_t size() override { return base_->size(); }
  void truncate(std::uint64_t size) override { base_->truncate(size); }
  void sync() override {
    if (state_->strikes(Fault::FailSync, path_)) fail("Cannot flush file", path_);
    base_->sync();
    state_->note(FaultyFileSystem::Operation::Sync, path_);
  }
  bool tryLock(std::uint64_t offset, std::uint64_t length, LockType type) override {
    if (state_->strikes(Fault::RefuseLock, path_)) return false;
    return base_->tryLock(offset, length, type);
  }
  void unlock(std::uint64_t offset, std::uint64_t length) override {
    base_->unlock(offset, length);
  }

 private:
  std::unique_ptr<File> base_;
  std::filesystem::path path_;
  std::shared_ptr<FaultyFileSystem::State> state_;
};

}  // namespace

FaultyFileSystem::FaultyFileSystem(FileSystem& base)
    : base_(base), state_(std::make_shared<State>()) {}
FaultyFileSystem::~FaultyFileSystem() = default;

// Replaces any earlier fault and restarts both the countdown and the fired count.
void FaultyFileSystem::arm(Fault fault, int after, bool sticky, std::string pathPart) {
  state_->fault = fault;
  state_->remaining = after;
  state_->sticky = sticky;
  state_->pathPart = std::move(pathPart);
  state_->fired = 0;
}
// Clears only the fault, so `fired()` can still be read afterwards.
void FaultyFileSystem::disarm() { state_->fault.reset(); }
int FaultyFileSystem::fired() const { return state_->fired; }
void FaultyFileSystem::recordOperations() { state_->recording = true; }
const std::vector<FaultyFileSystem::Operation>& FaultyFileSystem::operations() const {
  return state_->operations;
}

std::unique_ptr<File> FaultyFileSystem::open(const std::filesystem::path& path, OpenFlags flags) {
  return std::make_unique<FaultyFile>(base_.open(path, flags), path, state_);
}
bool FaultyFileSystem::exists(const std::filesystem::path& path) { return base_.exists(path); }
void FaultyFileSystem::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  // The path filter is matched against the source name, not the target.
  if (state_->strikes(Fault::FailRename, from)) fail("Cannot rename file", from);
  base_.rename(from, to);
  state_->note(Operation::Rename, from);
}
void FaultyFileSystem::remove(const std::filesystem::path& path) { base_.remove(path); }
void FaultyFileSystem::syncFolder(const std::filesystem::path& folder) {
  // Folder and file syncs share the FailSync countdown, but a folder sync is not put in the log.
  if (state_->strikes(Fault::FailSync, folder)) fail("Cannot flush folder", folder);
  base_.syncFolder(folder);
}

}  // namespace voltrell::engine::io
