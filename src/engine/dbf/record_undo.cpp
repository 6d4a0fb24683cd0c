/*
 * Keeps a copy of a table record's old bytes on disk while the record is overwritten, and puts
 * such copies back after a writer died. changeCrossesPage decides whether a write needs the copy;
 * a RecordUndo then fills one of a fixed set of slots and empties it in done(), so its life must
 * enclose the write of the record. At opening, restoreTornRecords walks the same slots and writes
 * back the entries that pass its checks. Both sides rely on one slot layout, one checksum and one
 * lock byte per slot.
 */
#include "engine/dbf/record_undo.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "engine/dbf/table_header.h"
#include "engine/error.h"
#include "engine/io/byte_order.h"
#include "engine/io/file_util.h"
#include "engine/io/lock_retry.h"

namespace voltrell::engine::dbf {
namespace {

// A slot: "UNDO", record number, record length, checksum of the three before it and the
// record's old bytes, then those bytes. Slot k lies at k * kSlotSize and is locked at
// kSlotLock + k; a record uses slot recno % kSlots.
constexpr std::uint64_t kPage = 4096;
constexpr std::uint32_t kSlots = 16;
constexpr std::uint64_t kSlotHeader = 16;
// Slots lie 65552 bytes apart whatever the table's record length. Record 35 gets slot 35 % 16 = 3,
// at byte 3 * 65552 = 196656, locked at 0x7FFFFF03; records 3 and 19 share that slot.
constexpr std::uint64_t kSlotSize = kSlotHeader + 65536;  // a record is at most 65535 bytes
constexpr std::uint64_t kSlotLock = 0x7FFFFF00;
constexpr std::array<std::uint8_t, 4> kMagic = {'U', 'N', 'D', 'O'};

std::uint32_t checksum(std::uint32_t recno, std::uint32_t length,
                       std::span<const std::uint8_t> bytes) {
  // Each byte is xored in before a multiplication that wraps at 32 bits, so the order of the bytes
  // counts.
  std::uint32_t h = 2166136261u;
  auto mix = [&h](std::uint8_t b) { h = (h ^ b) * 16777619u; };
  for (int i = 0; i < 4; ++i) mix(static_cast<std::uint8_t>(recno >> (8 * i)));
  for (int i = 0; i < 4; ++i) mix(static_cast<std::uint8_t>(length >> (8 * i)));
  for (std::uint8_t b : bytes) mix(b);
  return h;
}

// Only the four magic bytes are cleared: restoreTornRecords passes over a slot without them,
// whatever follows.
void emptySlot(File& undo, std::uint64_t slot) {
  const std::array<std::uint8_t, 4> zero{};
  io::writeBytes(undo, slot * kSlotSize, zero);
}

}  // namespace

std::filesystem::path undoPath(const std::filesystem::path& table) {
  return std::filesystem::path(table.string() + ".undo");
}

bool changeCrossesPage(std::uint64_t offset, std::span<const std::uint8_t> before,
                       std::span<const std::uint8_t> after) {
  const std::size_t length = std::min(before.size(), after.size());
  // Most records lie within one page: they need no comparison.
  if (length == 0 || offset / kPage == (offset + length - 1) / kPage) return false;
  const auto oldBytes = before.first(length);
  const auto newBytes = after.first(length);
  const auto first = std::mismatch(oldBytes.begin(), oldBytes.end(), newBytes.begin()).first;
  if (first == oldBytes.end()) return false;
  // This scan runs from the end, so last - rbegin() counts the equal bytes at the tail. For a
  // 200-byte record at offset 4000 whose bytes 90 to 100 differ, from is 4090 and to is 4000 + 199
  // - 99 = 4100: pages 0 and 1, so true. Differences at 10 to 50 stay in page 0.
  const auto last = std::mismatch(oldBytes.rbegin(), oldBytes.rend(), newBytes.rbegin()).first;
  const std::uint64_t from = offset + static_cast<std::uint64_t>(first - oldBytes.begin());
  const std::uint64_t to =
      offset + length - 1 - static_cast<std::uint64_t>(last - oldBytes.rbegin());
  return from / kPage != to / kPage;
}

std::unique_ptr<File> openUndoFile(FileSystem& fs, const std::filesystem::path& table) {
  const auto path = undoPath(table);
  if (!fs.exists(path)) {
    try {
      return fs.open(path, OpenFlags::CreateNew);
    } catch (const EngineError&) {
      // Another writer made it first.
    }
  }
  return fs.open(path, OpenFlags::ReadWrite);
}

RecordUndo::RecordUndo(File& undo, std::uint32_t recno, std::span<const std::uint8_t> before,
                       bool shared, const std::filesystem::path& table)
    : undo_(&undo), slot_(recno % kSlots), locked_(shared) {
  if (locked_)
    io::acquireLock(undo, kSlotLock + slot_, 1, LockType::Exclusive, undoPath(table),
                    "Undo slot of record " + std::to_string(recno));
  const auto length = static_cast<std::uint32_t>(before.size());
  std::vector<std::uint8_t> entry(kSlotHeader + before.size());
  std::copy(kMagic.begin(), kMagic.end(), entry.begin());
  io::putLe(entry, 4, 4, recno);
  io::putLe(entry, 8, 4, length);
  io::putLe(entry, 12, 4, checksum(recno, length, before));
  std::copy(before.begin(), before.end(), entry.begin() + kSlotHeader);
  try {
    io::writeBytes(undo, slot_ * kSlotSize, entry);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the lock has to be
    // released here.
    unlock();
    throw;
  }
}

void RecordUndo::unlock() {
  if (std::exchange(locked_, false)) undo_->unlock(kSlotLock + slot_, 1);
}

// Further calls do nothing, since undo_ becomes null on success and on failure alike. The slot is
// emptied before its lock goes: a filled slot with a free lock counts as a dead writer's.
void RecordUndo::done() {
  if (!undo_) return;
  try {
    emptySlot(*undo_, slot_);
  } catch (...) {
    unlock();
    undo_ = nullptr;
    throw;
  }
  unlock();
  undo_ = nullptr;
}

RecordUndo::~RecordUndo() {
  try {
    done();
  } catch (const EngineError&) {
    // A slot left filled holds the record as it is now; the next opening writes it again.
  }
}

std::uint32_t restoreTornRecords(FileSystem& fs, const std::filesystem::path& table,
                                 const TableHeader& header) {
  const auto path = undoPath(table);
  if (!fs.exists(path)) return 0;
  auto undo = fs.open(path, OpenFlags::ReadWrite);
  std::unique_ptr<File> records;
  std::uint32_t restored = 0;
  for (std::uint64_t slot = 0; slot < kSlots; ++slot) {
    const auto head = io::readBytes(*undo, slot * kSlotSize, kSlotHeader);
    if (head.size() < kSlotHeader || !std::equal(kMagic.begin(), kMagic.end(), head.begin()))
      continue;
    if (!undo->tryLock(kSlotLock + slot, 1, LockType::Exclusive)) continue;  // a live writer's
    const std::uint32_t recno = io::getLe(head, 4, 4);
    const std::uint32_t length = io::getLe(head, 8, 4);
    const auto bytes = length == header.recordLength
                           ? io::readBytes(*undo, slot * kSlotSize + kSlotHeader, length)
                           : std::vector<std::uint8_t>();
    // A slot whose own write was cut short was filled before its record was touched.
    const bool whole = bytes.size() == length && length == header.recordLength && recno >= 1 &&
                       recno <= header.recordCount &&
                       checksum(recno, length, bytes) == io::getLe(head, 12, 4);
    try {
      // The record goes back before the slot is emptied, so a kill between the two leaves the
      // entry for the next opening to write again. An entry that is not whole is emptied without
      // touching the table.
      if (whole) {
        if (!records) records = fs.open(table, OpenFlags::ReadWrite);
        // Records count from 1: with a 296-byte header and 100-byte records, record 3 starts at
        // 296 + 2 * 100 = 496.
        io::writeBytes(
            *records,
            header.headerLength + static_cast<std::uint64_t>(recno - 1) * header.recordLength,
            bytes);
        ++restored;
      }
      emptySlot(*undo, slot);
    } catch (...) {
      undo->unlock(kSlotLock + slot, 1);
      throw;
    }
    undo->unlock(kSlotLock + slot, 1);
  }
  return restored;
}

}  // namespace voltrell::engine::dbf
