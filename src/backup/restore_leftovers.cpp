#include "backup/restore_leftovers.h"

#include <stdio.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <optional>

#include "backup/folder_swap.h"
#include "common/path_helpers.h"
#include "store/lock_file.h"

namespace voltrell::backup {
namespace {

const QString kAside = QString::fromLatin1(kAsideSuffix);

// The folders (or links) beside the data folder whose names a restore of it makes.
QFileInfoList leftovers(const QString& dataFolder) {
  const QFileInfo prefix(restoreFolderPrefix(dataFolder));
  QFileInfoList found;
  for (const QFileInfo& entry :
       QDir(prefix.path()).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
    if (entry.fileName().startsWith(prefix.fileName())) found.append(entry);
  }
  return found;
}

bool isAside(const QFileInfo& entry) { return entry.fileName().endsWith(kAside); }

// No folder at the path, or an empty one: nothing there that putting the old one back loses.
bool holdsNothing(const QString& folder) {
  const QFileInfo info(folder);
  if (info.isSymLink()) return false;
  if (!info.exists()) return true;
  return info.isDir() && QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System |
                                              QDir::NoDotAndDotDot);
}

// The old database of the latest interrupted swap: renaming it aside set its change time.
std::optional<QFileInfo> latestAside(const QString& dataFolder) {
  std::optional<QFileInfo> latest;
  for (const QFileInfo& entry : leftovers(dataFolder)) {
    if (isAside(entry) && (!latest || entry.metadataChangeTime() > latest->metadataChangeTime()))
      latest = entry;
  }
  return latest;
}

void removeFolder(const QFileInfo& folder) {
  // Through a link, removeRecursively would empty the folder it points to.
  if (!folder.isSymLink()) QDir(folder.filePath()).removeRecursively();
}

}  // namespace

QString restoreFolderPrefix(const QString& dataFolder) {
  const QFileInfo data(QDir::cleanPath(dataFolder));
  return data.dir().filePath(QLatin1Char('.') + data.fileName() + QStringLiteral("-restore-"));
}

QString recoverInterruptedRestore(const QString& dataFolder) {
  const QString data = QDir::cleanPath(dataFolder);
  if (!holdsNothing(data)) return {};
  const std::optional<QFileInfo> aside = latestAside(data);
  if (!aside) return {};
  const QString asidePath = aside->filePath();
  // The lock file the restore held went aside with the folder; a held one means that restore
  // is still running on another workstation.
  if (store::lockFilePresent(common::withClosingSeparator(asidePath))) {
    return asidePath + QStringLiteral(": a restore of the database is running elsewhere");
  }
  if (QFileInfo(data).isDir() && !QDir().rmdir(data)) {
    return data + QStringLiteral(": the empty folder cannot be removed");
  }
  if (::rename(QFile::encodeName(asidePath).constData(), QFile::encodeName(data).constData()) !=
      0) {
    return asidePath + QStringLiteral(": cannot be renamed back to ") + data +
           QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
  }
  removeFolder(QFileInfo(asidePath.chopped(kAside.size())));
  return {};
}

void removeRestoreLeftovers(const QString& dataFolder) {
  const bool dataMissing = holdsNothing(QDir::cleanPath(dataFolder));
  for (const QFileInfo& leftover : leftovers(dataFolder)) {
    if (!(dataMissing && isAside(leftover))) removeFolder(leftover);
  }
}

}  // namespace voltrell::backup
