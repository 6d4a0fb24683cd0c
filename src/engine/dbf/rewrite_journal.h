#pragma once
// Moving a rewritten table's files into place as one step. The new files are written beside
// the old ones; a journal naming every rename is made durable (the commit point), the
// renames follow, and the journal is removed. Opening a table first finishes a committed
// set whose renames were cut short, or removes the staging files of an uncommitted one, so
// a kill at any moment leaves either the old file set or the new one.

#include <filesystem>
#include <vector>

#include "engine/file.h"

namespace voltrell::engine::dbf {

struct Rename {
  std::filesystem::path from;
  std::filesystem::path to;  // in the same folder as `from`
};

void commitRenames(FileSystem& fs, const std::filesystem::path& table,
                   const std::vector<Rename>& renames);

// True when a journal or staging files of an interrupted rewrite of `table` exist.
bool rewriteInterrupted(FileSystem& fs, const std::filesystem::path& table);
// Finishes or undoes an interrupted rewrite; the caller holds the table exclusively.
void recoverRewrite(FileSystem& fs, const std::filesystem::path& table);

}  // namespace voltrell::engine::dbf
