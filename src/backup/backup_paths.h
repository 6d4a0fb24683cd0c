#pragma once
// The names and checks that backup and restore share: the archive's name and the checks of
// the export folder against the data folder.

#include <QString>

namespace voltrell::common {
struct RunState;
}

namespace voltrell::backup {

// The project number without trailing blanks + "(" + the system name + ").ZIP".
QString archiveName(const common::RunState& state);

enum class ExportCheck {
  Usable,
  SameAsData,        // the export folder is the data folder or lies inside it
  DatabaseInExport,  // a database container lies in the export folder (or no folder is given)
};

// `exportFolder` as shown, trimmed; an empty one is the current folder, which is the data
// folder. Paths are compared as the file system resolves them, links followed.
ExportCheck checkExportFolder(const common::RunState& state, const QString& exportFolder,
                              const QString& dataFolder);

// The folder with trailing blanks dropped and its closing separator.
QString closedFolder(const QString& folder);

}  // namespace voltrell::backup
