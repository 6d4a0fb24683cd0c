#pragma once
// Names of the files that belong to a table: its memo and structural index (NAME.FPT and
// NAME.CDX, or NAME.DCT and NAME.DCX beside a container NAME.DBC), backups, staging copies
// written during a rewrite, and the rewrite journal. Extensions follow the letter case of the
// table's own extension; an existing file in the other case is found as well.

#include <filesystem>
#include <string>

#include "engine/file.h"

namespace voltrell::engine::dbf {

enum class Sidecar { Memo, OldMemo, Index, TableBackup, MemoBackup };

bool isContainerPath(const std::filesystem::path& table);
// The sidecar's path: the existing spelling when one exists, else the table's letter case.
std::filesystem::path sidecarPath(FileSystem& fs, const std::filesystem::path& table, Sidecar kind);
// Where a rewrite writes the new version of `file` before moving it into place.
std::filesystem::path stagingPath(const std::filesystem::path& file);
std::filesystem::path journalPath(const std::filesystem::path& table);

}  // namespace voltrell::engine::dbf
