#pragma once
// What every fuzz target does with the files it was given: open them read-only and read all
// they offer. Every failure of the engine must be an EngineError; these functions catch those
// and let anything else escape (or abort, for a walk that never ends), so that the fuzzer
// reports it.

#include <filesystem>

#include "engine/file.h"

namespace voltrell::fuzz {

// Opens the table (or, when its index is damaged, opens it for repair), reads every field of
// every record, walks every tag forward and back with and without deleted records, seeks
// keys taken from the records, and runs the index checker.
void exerciseTable(engine::FileSystem& fs, const std::filesystem::path& table);
// Opens the table exclusively for repair and rebuilds its index; a rebuild that succeeds must
// leave an index the checker finds in agreement with every record (else it aborts).
void repairTable(engine::FileSystem& fs, const std::filesystem::path& table);
// exerciseTable() on the catalogue, then the container's view of its tables.
void exerciseContainer(engine::FileSystem& fs, const std::filesystem::path& dbc);

}  // namespace voltrell::fuzz
