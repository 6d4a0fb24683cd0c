#pragma once
// What a restore killed part-way leaves beside the data folder NAME: the folders it unpacked
// into (.NAME-restore-XXXXXX) and, when killed between the two renames of a swap on a file
// system without the exchange, the old database renamed aside (.NAME-restore-XXXXXX.old)
// with no data folder at NAME.

#include <QString>

namespace voltrell::backup {

// The start of the path of every folder a restore of `dataFolder` makes beside it.
QString restoreFolderPrefix(const QString& dataFolder);

// When the data folder is missing or empty (as the database picker makes a missing one) and
// an old database lies aside, renames it back and removes the folder unpacked for it; else
// changes nothing. Returns an empty text, or what went wrong, naming the folder.
QString recoverInterruptedRestore(const QString& dataFolder);

// Deletes the leftovers of killed restores; the caller holds the data folder's lock file, so
// no restore is running. An old database aside is kept while the data folder is missing.
void removeRestoreLeftovers(const QString& dataFolder);

}  // namespace voltrell::backup
