#pragma once
// Byte-range locks taken the xBase way: non-blocking attempts with growing pauses, for at
// most engineSettings().lockWaitMilliseconds, then RecordInUse naming what was locked.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/file.h"

namespace voltrell::engine::io {

void acquireLock(File& file, std::uint64_t offset, std::uint64_t length, LockType type,
                 const std::filesystem::path& path, std::string_view what);

// Holds a lock taken with acquireLock until destroyed; `active` false holds nothing
// (exclusive use needs no locks).
class ScopedLock {
 public:
  ScopedLock(File& file, std::uint64_t offset, bool active, const std::filesystem::path& path,
             std::string_view what);
  ~ScopedLock();
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  File* file_;
  std::uint64_t offset_;
  bool held_;
};

}  // namespace voltrell::engine::io
