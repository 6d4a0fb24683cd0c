#pragma once
// File names inside a folder, matched without regard to case as on the drive-letter
// systems the data folders come from: an existing "popasset.dbf" is "POPASSET.DBF".
// Wildcards are "*" (any run of characters) and "?" (one character); a pattern ending in
// "." also matches names without an extension ("*." matches "SITE1").

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace voltrell::common {

bool matchesWildcard(QStringView pattern, QStringView name);

// The spelling of the entry of `folder` named `name` without regard to case (the exact
// spelling when that exists), or nothing when there is none.
std::optional<QString> existingName(const QString& folder, QStringView name);
// `folder` + the existing spelling of `name`, or + `name` itself when nothing matches
// (new files get the spelling they were asked for).
QString pathInFolder(const QString& folder, QStringView name);

// False for an empty name; otherwise whether at least one file of the named folder (the
// current folder when none is named) matches the file-name part, wildcards allowed.
bool MYFILE(QStringView name);

// Deletes the files directly in `folder` whose names match any of the patterns. Links to
// files (dangling ones too) are removed as links, never followed; sub-folders and links to
// folders are left alone. Returns the names that could not be deleted.
QStringList deleteMatching(const QString& folder, const QStringList& patterns);

}  // namespace voltrell::common
