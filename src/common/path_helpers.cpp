/*
 * Cuts and completes paths purely as text; only isDriveReady looks at the disk. MYFULLPATH and
 * MYPATHABOVE share one backward scan and differ in where it starts.
 */
#include "common/path_helpers.h"

#include <QDir>
#include <QFileInfo>

#include "common/text_match.h"

namespace voltrell::common {

namespace {

bool endsFolderPart(QChar c) { return c == u':' || c == pathSeparator(); }

QString upToLastFolderMark(QStringView path, qsizetype scanFrom) {
  // An empty path makes scanFrom negative, so the loop is skipped and the result is empty.
  for (qsizetype i = scanFrom; i >= 0; --i) {
    if (endsFolderPart(path[i])) return path.left(i + 1).toString();
  }
  return {};
}

}  // namespace

QChar pathSeparator() { return QDir::separator(); }

QString withClosingSeparator(QStringView path) {
  if (path.endsWith(pathSeparator())) return path.toString();
  return path.toString() + pathSeparator();
}

QString closedDataPath(QStringView typed) {
  const QStringView path = withoutTrailingBlanks(typed);
  // The empty case must come before the separator is added, or a blank entry would turn into "/",
  // the root folder.
  if (path.isEmpty() || path.endsWith(u':')) return path.toString();
  return withClosingSeparator(path);
}

QString MYFULLPATH(QStringView path) { return upToLastFolderMark(path, path.size() - 1); }

// Starting one character earlier steps over a closing separator: "/data/site/" gives "/data/",
// where MYFULLPATH returns it whole. "/" alone gives an empty string.
QString MYPATHABOVE(QStringView path) { return upToLastFolderMark(path, path.size() - 2); }

QString MYVOLNAME(QStringView path) {
  const qsizetype colon = path.indexOf(u':');
  if (colon < 0) return QDir::rootPath();
  return path.left(colon + 1).toString();
}

bool isDriveReady(QStringView volume) {
  return !volume.isEmpty() && QFileInfo(volume.toString()).isDir();
}

}  // namespace voltrell::common
