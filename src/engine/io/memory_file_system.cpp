/*
 * Stores each file as a shared Node of bytes and lock ranges, reached through a map from path
 * text. open() wraps a node in a MemoryFile that shares its ownership, so later changes to the map
 * do not reach a handle already open. The locks of all handles on a node sit in one list, told
 * apart by the owner number that open() gives each handle.
 */
#include "engine/io/memory_file_system.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/error.h"

namespace voltrell::engine::io {

namespace {

struct LockRange {
  std::uint64_t owner;
  std::uint64_t begin;
  std::uint64_t end;  // one past the last byte
  LockType type;
};

// Works on the text alone: "a/./b" and "a/x/../b" both become "a/b", but a relative and an
// absolute path to one place stay two keys.
std::string key(const std::filesystem::path& path) { return path.lexically_normal().string(); }

[[noreturn]] void notFound(const std::filesystem::path& path) {
  throw EngineError(ErrorKind::NotFound, ErrorNumber::FileNotFound, "Cannot open file",
                    path.string() + ": No such file or directory");
}

// The end of a lock of `length` bytes from `offset`; a length of 0 reaches every later byte.
std::uint64_t lockEnd(std::uint64_t offset, std::uint64_t length) {
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  // Compares with max - offset because offset + length could wrap round: 10 bytes from max - 5 end
  // at max.
  return length == 0 || length > max - offset ? max : offset + length;
}

}  // namespace

struct MemoryFileSystem::Node {
  std::vector<std::uint8_t> bytes;
  std::vector<LockRange> locks;

  // Takes [begin, end) out of `owner`'s locks, splitting a lock that reaches past it.
  void release(std::uint64_t owner, std::uint64_t begin, std::uint64_t end) {
    std::vector<LockRange> kept;
    for (const LockRange& lock : locks) {
      // Ends are exclusive, so ranges that merely touch do not overlap and the lock is kept whole.
      if (lock.owner != owner || lock.end <= begin || lock.begin >= end) {
        kept.push_back(lock);
        continue;
      }
      // Taking [10, 20) out of [0, 30) keeps [0, 10) here and [20, 30) below, both of the old
      // type.
      if (lock.begin < begin) kept.push_back({owner, lock.begin, begin, lock.type});
      if (lock.end > end) kept.push_back({owner, end, lock.end, lock.type});
    }
    locks = std::move(kept);
  }
};

namespace {

class MemoryFile final : public File {
 public:
  MemoryFile(std::shared_ptr<MemoryFileSystem::Node> node, std::filesystem::path path,
             std::uint64_t owner, bool writable)
      : node_(std::move(node)), path_(std::move(path)), owner_(owner), writable_(writable) {}
  ~MemoryFile() override { node_->release(owner_, 0, std::numeric_limits<std::uint64_t>::max()); }

  std::size_t readAt(std::uint64_t offset, std::span<std::byte> buffer) override {
    const std::vector<std::uint8_t>& bytes = node_->bytes;
    // Also keeps the subtraction below from wrapping when the offset lies past the end.
    if (offset >= bytes.size()) return 0;
    const std::size_t count = std::min<std::size_t>(buffer.size(), bytes.size() - offset);
    std::memcpy(buffer.data(), bytes.data() + offset, count);
    return count;
  }

  void writeAt(std::uint64_t offset, std::span<const std::byte> data) override {
    requireWritable("Cannot write file");
    std::vector<std::uint8_t>& bytes = node_->bytes;
    // A write past the end fills the gap with zeros: 2 bytes at offset 10 of a 4-byte file make it
    // 12 long, with bytes 4 to 9 zero.
    if (offset + data.size() > bytes.size()) bytes.resize(offset + data.size());
    std::memcpy(bytes.data() + offset, data.data(), data.size());
  }

  std::uint64_t size() override { return node_->bytes.size(); }

  void truncate(std::uint64_t size) override {
    requireWritable("Cannot truncate file");
    node_->bytes.resize(size);
  }

  void sync() override {}

  bool tryLock(std::uint64_t offset, std::uint64_t length, LockType type) override {
    const std::uint64_t end = lockEnd(offset, length);
    for (const LockRange& lock : node_->locks) {
      const bool overlaps = lock.begin < end && offset < lock.end;
      const bool conflicts = type == LockType::Exclusive || lock.type == LockType::Exclusive;
      // Shared locks of different owners may overlap, and a handle never conflicts with itself.
      // The loop ends before anything changes, so a refused attempt leaves the handle's present
      // locks as they were.
      if (lock.owner != owner_ && overlaps && conflicts) return false;
    }
    // The new lock replaces the handle's own locks in the range, which lets it change type: Shared
    // on [4, 6) inside an Exclusive [0, 10) leaves Exclusive [0, 4) and [6, 10) around it.
    node_->release(owner_, offset, end);
    node_->locks.push_back({owner_, offset, end, type});
    return true;
  }

  void unlock(std::uint64_t offset, std::uint64_t length) override {
    node_->release(owner_, offset, lockEnd(offset, length));
  }

 private:
  void requireWritable(const std::string& what) const {
    if (!writable_)
      throw EngineError(ErrorKind::Io, ErrorNumber::WriteFailed, what,
                        path_.string() + ": opened read-only");
  }

  std::shared_ptr<MemoryFileSystem::Node> node_;
  std::filesystem::path path_;
  std::uint64_t owner_;
  bool writable_;
};

}  // namespace

MemoryFileSystem::MemoryFileSystem() = default;
MemoryFileSystem::~MemoryFileSystem() = default;

void MemoryFileSystem::add(const std::filesystem::path& path, std::vector<std::uint8_t> bytes) {
  auto node = std::make_shared<Node>();
  node->bytes = std::move(bytes);
  // Puts in a new node, so handles open on the replaced file go on with the old bytes.
  files_[key(path)] = std::move(node);
}

std::vector<std::uint8_t> MemoryFileSystem::bytes(const std::filesystem::path& path) const {
  auto found = files_.find(key(path));
  if (found == files_.end()) notFound(path);
  return found->second->bytes;
}

std::unique_ptr<File> MemoryFileSystem::open(const std::filesystem::path& path, OpenFlags flags) {
  const bool mustExist = flags == OpenFlags::ReadOnly || flags == OpenFlags::ReadWrite;
  auto found = files_.find(key(path));
  if (found == files_.end()) {
    if (mustExist) notFound(path);
    found = files_.emplace(key(path), std::make_shared<Node>()).first;
  } else if (flags == OpenFlags::CreateNew) {
    throw EngineError(ErrorKind::Io, ErrorNumber::FileExists, "Cannot open file",
                      path.string() + ": File exists");
  }
  // Empties the node in place, unlike add(): handles already open on the file see it empty, and
  // their locks stay.
  if (flags == OpenFlags::CreateOrReplace) found->second->bytes.clear();
  return std::make_unique<MemoryFile>(found->second, path, nextOwner_++,
                                      flags != OpenFlags::ReadOnly);
}

bool MemoryFileSystem::exists(const std::filesystem::path& path) {
  return files_.count(key(path)) != 0;
}

void MemoryFileSystem::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  auto found = files_.find(key(from));
  if (found == files_.end()) {
    throw EngineError(ErrorKind::NotFound, ErrorNumber::FileNotFound,
                      "Cannot rename file to " + to.string(),
                      from.string() + ": No such file or directory");
  }
  // The node is taken out before the erase, which invalidates the iterator, and stored last, so
  // renaming a path to itself keeps the file. A file already at the target is replaced.
  std::shared_ptr<Node> node = std::move(found->second);
  files_.erase(found);
  files_[key(to)] = std::move(node);
}

void MemoryFileSystem::remove(const std::filesystem::path& path) { files_.erase(key(path)); }

void MemoryFileSystem::syncFolder(const std::filesystem::path&) {}

}  // namespace voltrell::engine::io
