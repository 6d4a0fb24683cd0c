#pragma once
// The repair of a table whose writer died: the record count that an exclusive handle held in
// memory is set from the records in the file, and after a change of records and tags cut short
// (the index's in-flight mark, cdx/in_flight_mark.h) the tags are rebuilt from the records,
// both before anything reads them.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "engine/date.h"
#include "engine/dbf/table_header.h"
#include "engine/file.h"

namespace voltrell::engine::dbf {

// Whether the first bytes of a table file carry the mark of an exclusive handle that keeps the
// record count in memory (dbf_format.h, bytes 16..19).
bool countHeldInMemory(std::span<const std::uint8_t> head);

// For a table whose header carries that mark (its writer died, as an exclusive handle excludes
// every other opening): under the header lock, sets the count to the whole records in the file
// (a record torn by the kill is cut off, the end-of-file marker follows the last whole one),
// the date to `today` (unless empty), and clears the mark in one header write. A read-only
// `opened` gets a read-write descriptor for it. Returns the notice, or "" when another opener
// settled it first. `header` is the file's header as parsed (its lengths checked).
std::string settleCountHeldInMemory(FileSystem& fs, const std::filesystem::path& table,
                                    File& opened, bool readOnly, const TableHeader& header,
                                    std::uint64_t headerLock, Date today);

// Whether the table with this header has a structural index that a dead writer left marked.
// The caller holds the table's open lock.
bool indexLeftByDeadWriter(FileSystem& fs, const std::filesystem::path& table,
                           const TableHeader& header);

// Rebuilds the index as `xbase reindex` does (an exclusive opening for repair, then reindex())
// and returns the notice of what it rebuilt, or "" when another opener repaired it meanwhile.
// Other users of the table are waited for up to lockWaitMilliseconds; then it throws
// IndexCorrupt saying when the index will be rebuilt. The caller holds no lock on the table.
std::string repairAfterDeadWriter(FileSystem& fs, const std::filesystem::path& table);

}  // namespace voltrell::engine::dbf
