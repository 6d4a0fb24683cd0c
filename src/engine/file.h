#pragma once
// All file access of the engine goes through these two interfaces, so that tests can
// inject failures (short writes, a full disk, refused locks) without a faulty disk.
// Failures are thrown as EngineError (kind Io, or Locked for refused locks).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

namespace voltrell::engine {

enum class LockType { Shared, Exclusive };

class File {
 public:
  virtual ~File() = default;

  // Reads up to buffer.size() bytes at offset; returns how many were read (fewer at the end).
  virtual std::size_t readAt(std::uint64_t offset, std::span<std::byte> buffer) = 0;
  // Reads one stretch of the file from offset into `buffers`, filled one after another as
  // readAt fills one buffer; returns how many bytes were read in all.
  virtual std::size_t readVectorAt(std::uint64_t offset,
                                   std::span<const std::span<std::byte>> buffers) {
    std::size_t done = 0;
    for (std::span<std::byte> buffer : buffers) {
      const std::size_t got = readAt(offset + done, buffer);
      done += got;
      if (got < buffer.size()) break;
    }
    return done;
  }
  // Writes every byte of data at offset, extending the file as needed, or throws.
  virtual void writeAt(std::uint64_t offset, std::span<const std::byte> data) = 0;
  virtual std::uint64_t size() = 0;
  virtual void truncate(std::uint64_t size) = 0;
  // Flushes written data to stable storage.
  virtual void sync() = 0;
  // Byte-range lock between processes (and between handles of one process); never blocks.
  // Returns false when another holder's lock conflicts.
  virtual bool tryLock(std::uint64_t offset, std::uint64_t length, LockType type) = 0;
  virtual void unlock(std::uint64_t offset, std::uint64_t length) = 0;
};

enum class OpenFlags {
  ReadOnly,
  ReadWrite,        // the file must exist
  CreateNew,        // read-write; fails if the file exists
  CreateOrReplace,  // read-write; an existing file is emptied
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual std::unique_ptr<File> open(const std::filesystem::path& path, OpenFlags flags) = 0;
  virtual bool exists(const std::filesystem::path& path) = 0;
  // Replaces `to` atomically when it exists.
  virtual void rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  virtual void remove(const std::filesystem::path& path) = 0;  // no error when missing
  // Makes a completed rename durable (syncs the folder).
  virtual void syncFolder(const std::filesystem::path& folder) = 0;

  // The operating system's file system: POSIX I/O with open-file-description locks.
  static FileSystem& real();
};

}  // namespace voltrell::engine
