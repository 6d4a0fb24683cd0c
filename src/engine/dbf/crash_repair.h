#pragma once
// The repair of a table whose writer died part-way through a change of its records and tags
// (the index's in-flight mark, cdx/in_flight_mark.h): an opening that finds a dead writer's
// mark rebuilds the tags from the records before anything reads them.

#include <filesystem>
#include <string>

#include "engine/dbf/table_header.h"
#include "engine/file.h"

namespace voltrell::engine::dbf {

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
