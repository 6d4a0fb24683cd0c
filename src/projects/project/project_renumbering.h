#pragma once
// Giving a project a new number: the checks before it, the rewrite of the number in every
// table of the database held alone, the move of the data folder when its name holds the old
// number, and the correction of this workstation's database list after such a move.
// Engine failures of the rewrite propagate to the caller's general handler.

#include <QString>
#include <functional>
#include <optional>

namespace voltrell::store {
class DataFolder;
class ExclusiveDatabase;
}  // namespace voltrell::store

namespace voltrell::projects {

enum class RenumberCheck { Ready, NumberMissing, SameNumber, NoDatabase };

// Whether `newNumber` (cleaned, 10 characters) may replace `current` in the database of
// `folder`: refused when it is blank, equals the current one, or the folder holds no container.
RenumberCheck checkRenumbering(const QString& current, const QString& newNumber,
                               const store::DataFolder& folder);

// Sets PROJECTNO to `newNumber` in every record of every held table that has a character field
// of that name, telling `progress` the status text of each table as it starts on it.
void renumberTables(store::ExclusiveDatabase& held, const QString& newNumber,
                    const std::function<void(const QString& status)>& progress);

// The path the data folder moves to when its path holds the old number (trailing blanks
// dropped, letter case as held): every occurrence of it replaced by the new one. Nothing when
// the old number does not occur, or the new one already occurs in the upper-cased path.
std::optional<QString> proposedDataLocation(const QString& datalocation, const QString& oldNumber,
                                            const QString& newNumber);
// Whether the move to `proposed` is offered: nothing is there yet and the data folder exists.
bool moveOffered(const QString& datalocation, const QString& proposed);

// Renames a folder (paths without their closing separator); true on success. A rename across
// file systems fails.
using FolderRename = std::function<bool(const QString& from, const QString& to)>;
bool renameFolder(const QString& from, const QString& to);

enum class MoveOutcome { Moved, MovedWithoutDatabase, RenameFailed };

// Moves the data folder `from` to `to` (both with their closing separator) with `rename`,
// from the root folder as the current folder so the data folder is not in use, and says
// whether the database arrived.
MoveOutcome moveDataFolder(const QString& from, const QString& to, const FolderRename& rename);

// Points every entry of the database list in `doclocation` whose path lies in `from` at the
// same place under `to`. False when the list cannot be opened or an entry cannot hold its
// new path (that entry keeps the old one).
bool correctDatabaseList(const QString& doclocation, const QString& dtafile, const QString& from,
                         const QString& to);

}  // namespace voltrell::projects
