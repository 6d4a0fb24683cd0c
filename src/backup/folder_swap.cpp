#include "backup/folder_swap.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>

#include "forms/service_registry.h"

namespace voltrell::backup {
namespace {

QString lastError() { return QString::fromLocal8Bit(std::strerror(errno)); }

class SystemRenames final : public FolderRenames {
 public:
  bool exchange(const QByteArray& a, const QByteArray& b) override {
    return ::syscall(SYS_renameat2, AT_FDCWD, a.constData(), AT_FDCWD, b.constData(),
                     RENAME_EXCHANGE) == 0;
  }
  bool rename(const QByteArray& from, const QByteArray& to) override {
    return ::rename(from.constData(), to.constData()) == 0;
  }
};

}  // namespace

FolderRenames& FolderRenames::platform() {
  static SystemRenames renames;
  return renames;
}

QString exchangeFolders(const QString& current, const QString& replacement) {
  FolderRenames& renames = forms::service<FolderRenames>();
  const QByteArray from = QFile::encodeName(QDir::cleanPath(current));
  const QByteArray to = QFile::encodeName(QDir::cleanPath(replacement));
  if (renames.exchange(from, to)) return {};
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return lastError();
  // Two renames, through a name beside both that no other folder holds. A kill between them
  // leaves no folder at `current`; recoverInterruptedRestore puts the aside one back.
  const QByteArray aside = to + kAsideSuffix;
  if (!renames.rename(from, aside)) return lastError();
  if (!renames.rename(to, from)) {
    const QString why = lastError();
    renames.rename(aside, from);
    return why;
  }
  // The new folder is in place: an old one left aside is a leftover for the next restore.
  renames.rename(aside, to);
  return {};
}

}  // namespace voltrell::backup
