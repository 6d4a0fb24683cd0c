#pragma once
// Unpacking an archive into `folder` (made when missing). Every entry is checked before
// anything is written: a name that is absolute, climbs out of the folder or repeats another
// (letter case ignored), a link or special file, an encrypted entry or one of an unknown
// method, sizes beyond kMaxEntrySize or the free space, a damaged or empty archive are all
// refused. The files are then unpacked beside the folder's own in a hidden staging folder,
// checked against their sizes and checksums, and only then renamed into place; no link in
// the folder is followed. Failures throw ZipFailure.

#include <cstdint>
#include <string>

namespace voltrell::zapzip {

// No file of a data folder grows beyond 2 GiB; an entry that claims more is refused.
inline constexpr std::uint64_t kMaxEntrySize = std::uint64_t{1} << 31;
inline constexpr std::uint64_t kMaxEntries = 100000;

void unpackArchive(const std::string& archive, const std::string& folder);

}  // namespace voltrell::zapzip
