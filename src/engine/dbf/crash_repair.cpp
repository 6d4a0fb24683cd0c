#include "engine/dbf/crash_repair.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/dbf/dbf_format.h"
#include "engine/dbf/table_files.h"
#include "engine/error.h"
#include "engine/table.h"
#include "engine/table_index.h"

namespace voltrell::engine::dbf {
namespace {

// Opens the table exclusively for repair, waiting for other users to close it.
std::unique_ptr<Table> openAlone(FileSystem& fs, const std::filesystem::path& table,
                                 const std::filesystem::path& indexPath) {
  OpenOptions repair;
  repair.mode = OpenMode::Exclusive;
  repair.repairIndex = true;
  repair.fileSystem = &fs;
  using Clock = std::chrono::steady_clock;
  const auto deadline =
      Clock::now() + std::chrono::milliseconds(engineSettings().lockWaitMilliseconds);
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    try {
      return Table::open(table, repair);
    } catch (const EngineError& e) {
      if (e.number() != static_cast<int>(ErrorNumber::FileInUse)) throw;
      if (Clock::now() >= deadline)
        throw EngineError(ErrorKind::Corrupt, ErrorNumber::IndexCorrupt,
                          "Index is out of step with its table: a program stopped in the middle of "
                          "a change, and other users have the table open; its next opening with no "
                          "other user rebuilds the index",
                          indexPath.string());
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

}  // namespace

bool indexLeftByDeadWriter(FileSystem& fs, const std::filesystem::path& table,
                           const TableHeader& header) {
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
    problem = e.message();
  }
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
  if (!problem.empty()) notice += "; " + problem;
  return notice;
}

}  // namespace voltrell::engine::dbf
