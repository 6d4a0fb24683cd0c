#pragma once
// Reads the records of the table beside an index (NAME.DBF for NAME.CDX) straight from its
// file, for the rare case a unique tag must find the next record of a key after the one it
// held left it. The file is opened read-only on first use; each scan re-reads the count.

#include <filesystem>

#include "engine/file.h"
#include "engine/table_index.h"

namespace voltrell::engine::cdx {

RecordSource recordsBeside(FileSystem& fileSystem, const std::filesystem::path& indexPath,
                           const std::vector<Field>* fields);

}  // namespace voltrell::engine::cdx
