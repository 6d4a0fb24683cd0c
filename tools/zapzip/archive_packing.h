#pragma once
// Packing a folder: every file and subfolder below `folder`, named relative to it, into a
// new archive that replaces `archive` only once it is complete (an existing archive stays
// as it was on any failure). A link or a special file in the folder is refused, never
// followed; the archive itself is left out when it lies inside the folder. Failures throw
// ZipFailure.

#include <string>

namespace voltrell::zapzip {

void packFolder(const std::string& archive, const std::string& folder);

}  // namespace voltrell::zapzip
