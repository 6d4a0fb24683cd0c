/*
 * Converts the in-flight mark between its bytes and the enum, and decides from it whether a writer
 * left the index unfinished. deadWriterMark opens the file read-only and looks at the mark twice,
 * first without a lock and then under a shared one.
 */
#include "engine/cdx/in_flight_mark.h"

#include <algorithm>
#include <array>
#include <span>

#include "engine/cdx/cdx_format.h"
#include "engine/table_index.h"

namespace voltrell::engine {
namespace cdx {
namespace {

constexpr std::array<std::uint8_t, header::kInFlightMarkSize> kChange{'C', 'H', 'N', 'G'};
constexpr std::array<std::uint8_t, header::kInFlightMarkSize> kSession{'E', 'X', 'C', 'L'};

}  // namespace

InFlight inFlightMark(const std::uint8_t* bytes) {
  if (std::equal(kChange.begin(), kChange.end(), bytes)) return InFlight::Change;
  if (std::equal(kSession.begin(), kSession.end(), bytes)) return InFlight::Session;
  return InFlight::None;
}

void putInFlightMark(std::uint8_t* bytes, InFlight mark) {
  switch (mark) {
    case InFlight::None:
      // Zeros match neither pattern, so a cleared mark reads back as None.
      std::fill_n(bytes, header::kInFlightMarkSize, 0);
      break;
    case InFlight::Change:
      std::copy(kChange.begin(), kChange.end(), bytes);
      break;
    case InFlight::Session:
      std::copy(kSession.begin(), kSession.end(), bytes);
      break;
  }
}

}  // namespace cdx

bool deadWriterMark(FileSystem& fs, const std::filesystem::path& indexPath) {
  using namespace cdx;
  if (!fs.exists(indexPath)) return false;
  auto file = fs.open(indexPath, OpenFlags::ReadOnly);
  auto markNow = [&] {
    std::array<std::uint8_t, header::kInFlightMarkSize> bytes{};
    // A file too short to hold the mark counts as unmarked.
    if (file->readAt(header::kInFlightMark, std::as_writable_bytes(std::span(bytes))) !=
        bytes.size())
      return InFlight::None;
    return inFlightMark(bytes.data());
  };
  // With no mark there is nothing to decide, so the lock is not touched.
  if (markNow() == InFlight::None) return false;
  // A live writer in shared use holds the index lock for as long as its change is in flight.
  if (!file->tryLock(kLockOffset, 1, LockType::Shared)) return false;
  // The first look may have caught a live writer that has since cleared its mark and released the
  // lock, so only a mark still present under the lock counts.
  const bool dead = markNow() != InFlight::None;
  file->unlock(kLockOffset, 1);
  return dead;
}

}  // namespace voltrell::engine
