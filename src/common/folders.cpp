/*
 * Works out per-user folder paths from environment variables with fallbacks, and prepares a
 * private folder on request. The path functions create nothing, so a caller must pass the temp
 * path through ensurePrivateFolder and get an empty string back before using it. That function
 * creates first and examines afterwards, so a new folder and an existing one pass the same checks.
 */
#include "common/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>

#include "common/path_helpers.h"

namespace voltrell::common {

namespace {

// An environment variable holding an absolute path, or "".
QString absoluteFromEnvironment(const char* name) {
  const QString value = qEnvironmentVariable(name);
  // A relative value counts as unset, which sends the caller to its fallback instead of a path
  // that depends on the current folder.
  return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
}

// Reads errno, so it must be called before any other system call can overwrite it.
QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

}  // namespace

QString workstationFolder() {
  if (workstationFolderFromEnvironment()) {
    // Unlike the XDG variables, a relative value is accepted here and resolved against the current
    // folder.
    return withClosingSeparator(QDir(qEnvironmentVariable("VOLTRELL_HOME")).absolutePath());
  }
  QString data = absoluteFromEnvironment("XDG_DATA_HOME");
  if (data.isEmpty()) data = QDir::homePath() + QStringLiteral("/.local/share");
  return withClosingSeparator(data + QStringLiteral("/Voltrell"));
}

bool workstationFolderFromEnvironment() { return !qEnvironmentVariableIsEmpty("VOLTRELL_HOME"); }

QString documentsFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return withClosingSeparator(documents.isEmpty() ? QDir::homePath() : documents);
}

QString homeFolder() { return withClosingSeparator(QDir::homePath()); }

QString windowsFolder() {
  if (!qEnvironmentVariableIsSet("WINDIR")) return {};
  return withClosingSeparator(qEnvironmentVariable("WINDIR"));
}

QString privateTempFolder() {
  const QString runtime = absoluteFromEnvironment("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty()) return withClosingSeparator(runtime + QStringLiteral("/Voltrell"));
  // The system temp folder is shared between users, so the user id in the name keeps their folders
  // apart.
  return withClosingSeparator(QDir::tempPath() + QStringLiteral("/Voltrell-") +
                              QString::number(::getuid()));
}

QString ensurePrivateFolder(const QString& path) {
  // cleanPath drops the closing separator. With it left on, lstat would follow a symbolic link and
  // the link test below would not see it.
  const QByteArray native = QFile::encodeName(QDir::cleanPath(path));
  // An existing entry is no error yet; the checks below decide whether it will do. Only the last
  // folder is made, so a missing parent is reported as a failure.
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
    return QStringLiteral("Cannot create the folder %1: %2").arg(path, systemError());
  }
  struct stat info {};
  if (::lstat(native.constData(), &info) != 0) {
    return QStringLiteral("Cannot examine the folder %1: %2").arg(path, systemError());
  }
  if (S_ISLNK(info.st_mode)) {
    return QStringLiteral("The folder %1 is a symbolic link").arg(path);
  }
  if (!S_ISDIR(info.st_mode)) return QStringLiteral("%1 is not a folder").arg(path);
  if (info.st_uid != ::getuid()) {
    return QStringLiteral("The folder %1 belongs to another user").arg(path);
  }
  // 0077 picks the group and other permissions: 0755 leaves 0055 and is narrowed, while 0700
  // leaves 0 and needs no chmod.
  if ((info.st_mode & 0077) != 0 && ::chmod(native.constData(), 0700) != 0) {
    return QStringLiteral("Cannot make the folder %1 private: %2").arg(path, systemError());
  }
  return {};
}

}  // namespace voltrell::common
