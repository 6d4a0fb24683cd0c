#pragma once
// The consistent copy of a data folder that a backup archives: every plain file directly in
// the folder is copied into `staging`, except the lock file, the engine's before-image files
// (NAME.undo) and the files `skipped` names (letter case ignored). Each table (.DBF, and the
// container .DBC) is copied with its memo and index while the table is opened shared and held
// with a TableLock, so that no write of another workstation lands half in the copy. A table
// that cannot be opened (damaged) is copied as it is. Throws engine::EngineError (kind Locked)
// when a table is in use exclusively elsewhere or its writers do not let go, and (kind Io)
// when a copy fails.

#include <QString>
#include <QStringList>
#include <functional>

namespace voltrell::backup {

void copyDataFolder(const QString& dataFolder, const QString& staging, const QStringList& skipped,
                    const std::function<void(const QString& file)>& copying);

}  // namespace voltrell::backup
