#pragma once
// The path inside the target folder that an archive entry's name stands for. Both "/" and
// "\" separate steps; empty and "." steps are dropped and ".." steps taken back. A name
// that is absolute (a leading separator or a drive), that climbs out of the folder, or
// that names no file is refused with a ZipFailure.

#include <string>
#include <string_view>

namespace voltrell::zapzip {

struct EntryPath {
  std::string path;  // steps joined by "/", never empty
  bool directory = false;
};

EntryPath entryPath(std::string_view name);

// The path as compared for duplicates: ASCII letters folded to lower case, since the data
// folder's file names are matched without regard to case.
std::string comparablePath(std::string_view path);

}  // namespace voltrell::zapzip
