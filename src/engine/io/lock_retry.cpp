/*
 * Makes a bounded wait out of the non-blocking File::tryLock and ties a one-byte exclusive lock to
 * a scope: the ScopedLock constructor waits in acquireLock and the destructor gives the byte back.
 */
#include "engine/io/lock_retry.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/error.h"
#include "engine/table.h"

namespace voltrell::engine::io {

void acquireLock(File& file, std::uint64_t offset, std::uint64_t length, LockType type,
                 const std::filesystem::path& path, std::string_view what) {
  using Clock = std::chrono::steady_clock;
  const auto deadline =
      Clock::now() + std::chrono::milliseconds(engineSettings().lockWaitMilliseconds);
  auto pause = std::chrono::microseconds(50);
  while (!file.tryLock(offset, length, type)) {
    // The clock is read only after a failed attempt, so a wait of 0 milliseconds still tries once.
    if (Clock::now() >= deadline)
      throw EngineError(ErrorKind::Locked, ErrorNumber::RecordInUse,
                        std::string(what) + " is in use by another user", path.string());
    std::this_thread::sleep_for(pause);
    // Pauses go 50, 100, 200 and so on to 12,800 microseconds, then stay at 20,000.
    pause = std::min(pause * 2, std::chrono::microseconds(20'000));
  }
}

ScopedLock::ScopedLock(File& file, std::uint64_t offset, bool active,
                       const std::filesystem::path& path, std::string_view what)
    : file_(&file), offset_(offset), held_(active) {
  // If this throws, the destructor does not run, so nothing is unlocked.
  if (held_) acquireLock(file, offset, 1, LockType::Exclusive, path, what);
}

ScopedLock::~ScopedLock() {
  if (!held_) return;
  try {
    file_->unlock(offset_, 1);
  } catch (const EngineError&) {
    // The lock dies with the descriptor at the latest; nothing better to do in a destructor.
  }
}

}  // namespace voltrell::engine::io
