#pragma once
// Puts a new folder in the place of an old one in one step where the file system can
// (Linux renameat2 with RENAME_EXCHANGE): afterwards `current` holds what `replacement` held
// and `replacement` holds the old folder, for the caller to delete. Where the exchange is not
// supported the old folder is renamed aside and the new one in, and on a failure of the second
// rename the old one is put back. Returns an empty text, or what went wrong.

#include <QString>

namespace voltrell::backup {

QString exchangeFolders(const QString& current, const QString& replacement);

}  // namespace voltrell::backup
