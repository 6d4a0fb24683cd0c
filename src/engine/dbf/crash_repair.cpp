/*
 * Puts right what a killed writer leaves in a table, in two separate parts. One works on the raw
 * header bytes and derives the record count from the file size. The other opens the table alone,
 * runs reindex() and tests the index's mark before and after. Each part looks at its mark again
 * once it holds the header lock or the exclusive opening, because another process may have done
 * the repair in between; the empty notice then tells the caller so.
 */
#include "engine/dbf/crash_repair.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/dbf/dbf_format.h"
#include "engine/dbf/table_files.h"
#include "engine/error.h"
#include "engine/io/byte_order.h"
#include "engine/io/file_util.h"
#include "engine/io/lock_retry.h"
#include "engine/table.h"
#include "engine/table_index.h"

namespace voltrell::engine::dbf {
namespace {

// Opens the table exclusively for repair, waiting for other users to close it.
std::unique_ptr<Table> openAlone(FileSystem& fs, const std::filesystem::path& table,
                                 const std::filesystem::path& indexPath) {
  // repairIndex lets the opening succeed even when the index is too damaged to open; reindex()
  // then works from the definitions that can still be read.
  OpenOptions repair;
  repair.mode = OpenMode::Exclusive;
  repair.repairIndex = true;
  repair.fileSystem = &fs;
  using Clock = std::chrono::steady_clock;
  // The deadline is tested after a failed try, so even a wait of 0 milliseconds makes one attempt.
  const auto deadline =
      Clock::now() + std::chrono::milliseconds(engineSettings().lockWaitMilliseconds);
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    try {
      return Table::open(table, repair);
    } catch (const EngineError& e) {
      // Waiting helps only while another user has the file; other errors go straight to the
      // caller.
      if (e.number() != static_cast<int>(ErrorNumber::FileInUse)) throw;
      if (Clock::now() >= deadline)
        throw EngineError(ErrorKind::Corrupt, ErrorNumber::IndexCorrupt,
                          "Index is out of step with its table: a program stopped in the middle of "
                          "a change, and other users have the table open; its next opening with no "
                          "other user rebuilds the index",
                          indexPath.string());
    }
    std::this_thread::sleep_for(pause);
    // The pauses run 1, 2, 4, 8, 16, 32 and then 50 ms, so a short wait ends quickly and a long
    // one does not spin.
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

}  // namespace

// The size test comes first because the comparison reads bytes 16..19; fewer than 20 bytes count
// as unmarked.
bool countHeldInMemory(std::span<const std::uint8_t> head) {
  return head.size() >= kOffPendingMark + sizeof kPendingMark &&
         std::equal(std::begin(kPendingMark), std::end(kPendingMark),
                    head.begin() + kOffPendingMark);
}

std::string settleCountHeldInMemory(FileSystem& fs, const std::filesystem::path& table,
                                    File& opened, bool readOnly, const TableHeader& header,
                                    std::uint64_t headerLock, Date today) {
  std::unique_ptr<File> writable = readOnly ? fs.open(table, OpenFlags::ReadWrite) : nullptr;
  File& file = writable ? *writable : opened;
  // The lock covers the reading, the computing and the writing. It is declared after `writable`,
  // so it is released while that descriptor is still open.
  io::ScopedLock lock(file, headerLock, true, table, "The table header");
  std::uint8_t head[kHeaderSize];
  io::readExactly(file, 0, head, table, "the table header");
  const std::uint64_t size = file.size();
  // The lengths are the parsed header's, which were checked.
  const std::uint64_t headerLength = header.headerLength;
  const std::uint64_t recordLength = header.recordLength;
  // The header is read afresh, as `header` was parsed before the lock was held. Its checked
  // lengths apply only if the file still has the same ones, and headerLength > size would make the
  // subtraction below wrap.
  if (!countHeldInMemory(head) || io::getLe(head, kOffHeaderLength, 2) != headerLength ||
      io::getLe(head, kOffRecordLength, 2) != recordLength || headerLength > size)
    return {};
  const std::uint32_t stored = io::getLe(head, kOffCount, 4);
  // With a header of 328 bytes, records of 50 and a file of 1000, 672 / 50 gives 13 whole records;
  // they end at 978 and the file is cut to 979 bytes.
  const auto whole = static_cast<std::uint32_t>(
      std::min<std::uint64_t>((size - headerLength) / recordLength, 0xFFFFFFFFu));
  // Bytes after the last whole record are a record the kill tore: it never was appended.
  const std::uint64_t end = headerLength + std::uint64_t{whole} * recordLength;
  // The file's end is settled before the header. A stop in between leaves the mark in place, and
  // the next opening computes the same count again.
  io::writeBytes(file, end, std::span(&kEndOfFile, 1));
  file.truncate(end + 1);
  header.putDateAndCount(head, today.isEmpty() ? header.lastUpdate : today, whole);
  std::fill_n(head + kOffPendingMark, sizeof kPendingMark, 0);
  // Writes bytes 1..19, so date, count and cleared mark go out together; the lengths in between
  // are written back as read.
  io::writeBytes(file, kOffYear,
                 std::span(head + kOffYear, kOffPendingMark + sizeof kPendingMark - kOffYear));
  return "Record count of " + table.string() + " set from " + std::to_string(stored) + " to " +
         std::to_string(whole) +
         " whole records: a program stopped while it held the count of its appends in memory";
}

bool indexLeftByDeadWriter(FileSystem& fs, const std::filesystem::path& table,
                           const TableHeader& header) {
  // The flag is tested first, so a table without a structural index needs no look at a sidecar
  // file.
  return (header.flags & kFlagCdx) != 0 &&
         deadWriterMark(fs, sidecarPath(fs, table, Sidecar::Index));
}

std::string repairAfterDeadWriter(FileSystem& fs, const std::filesystem::path& table) {
  const auto indexPath = sidecarPath(fs, table, Sidecar::Index);
  std::unique_ptr<Table> alone = openAlone(fs, table, indexPath);
  if (!deadWriterMark(fs, indexPath)) return {};  // another opener was first
  std::string problem;
  try {
    alone->reindex();
  } catch (const EngineError& e) {
    // Tags whose definitions were lost are named; the rest are rebuilt.
    if (e.number() != static_cast<int>(ErrorNumber::IndexCorrupt)) throw;
    // reindex() reports IndexCorrupt both after a rebuild without some tags and when no definition
    // was left to rebuild from. The mark test after closing tells the two apart.
    problem = e.message();
  }
  // Both numbers are taken now because the handle is gone after reset().
  const std::size_t tags = alone->tags().size();
  const std::uint32_t records = alone->recordCount();
  alone.reset();  // closing clears the repairing handle's own mark
  if (deadWriterMark(fs, indexPath))
    throw EngineError(
        ErrorKind::Corrupt, ErrorNumber::IndexCorrupt,
        problem.empty() ? "Index is out of step with its table and could not be rebuilt" : problem,
        indexPath.string());
  std::string notice = "Index " + indexPath.string() + " rebuilt from " + std::to_string(records) +
                       " records (" + std::to_string(tags) +
                       " tags): a program had stopped in the middle of a change";
  // A partial rebuild counts as a repair, so the lost tags are named in the notice and not thrown.
  if (!problem.empty()) notice += "; " + problem;
  return notice;
}

}  // namespace voltrell::engine::dbf
