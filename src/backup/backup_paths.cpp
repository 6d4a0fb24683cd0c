/*
 * Names the archive and decides whether an export folder may be used. The check gives the export
 * folder its closing separator, turns it down when it is blank or lies in the data folder, and
 * last looks for the system's container in it.
 */
#include "backup/backup_paths.h"

#include <QDir>
#include <QFileInfo>

#include "common/file_names.h"
#include "common/path_helpers.h"
#include "common/run_state.h"
#include "common/text_match.h"

namespace voltrell::backup {
namespace {

// The folder as the file system resolves it (links followed, "." and ".." taken out), with
// its closing separator; as typed when it does not exist.
QString resolvedFolder(const QString& folder) {
  const QString canonical = QFileInfo(folder).canonicalFilePath();
  return common::withClosingSeparator(canonical.isEmpty() ? QDir::cleanPath(folder) : canonical);
}

}  // namespace

// Project "J12  " with system name "ABC" gives "J12(ABC).ZIP".
QString archiveName(const common::RunState& state) {
  return common::withoutTrailingBlanks(state.project).toString() + QLatin1Char('(') +
         state.systemname + QStringLiteral(").ZIP");
}

QString closedFolder(const QString& folder) {
  const QString trimmed = folder.trimmed();
  return trimmed.isEmpty() ? trimmed : common::withClosingSeparator(trimmed);
}

ExportCheck checkExportFolder(const common::RunState& state, const QString& exportFolder,
                              const QString& dataFolder) {
  const QString exported = closedFolder(exportFolder);
  if (exported.isEmpty()) return ExportCheck::DatabaseInExport;
  // Both sides end in a separator, so whole folder names are compared: for data in /work/data/,
  // the folder /work/data/old/ matches but /work/data2/ does not.
  if (resolvedFolder(exported).startsWith(resolvedFolder(dataFolder))) {
    return ExportCheck::SameAsData;
  }
  if (common::MYFILE(exported + state.systemname + QStringLiteral(".DBC"))) {
    return ExportCheck::DatabaseInExport;
  }
  return ExportCheck::Usable;
}

}  // namespace voltrell::backup
