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

namespace voltrell::backup {
namespace {

QString lastError() { return QString::fromLocal8Bit(std::strerror(errno)); }

bool exchange(const QByteArray& a, const QByteArray& b) {
  return ::syscall(SYS_renameat2, AT_FDCWD, a.constData(), AT_FDCWD, b.constData(),
                   RENAME_EXCHANGE) == 0;
}

}  // namespace

QString exchangeFolders(const QString& current, const QString& replacement) {
  const QByteArray from = QFile::encodeName(QDir::cleanPath(current));
  const QByteArray to = QFile::encodeName(QDir::cleanPath(replacement));
  if (exchange(from, to)) return {};
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return lastError();
  // Two renames, through a name beside both that no other folder holds.
  const QByteArray aside = to + ".old";
  if (::rename(from.constData(), aside.constData()) != 0) return lastError();
  if (::rename(to.constData(), from.constData()) != 0) {
    const QString why = lastError();
    ::rename(aside.constData(), from.constData());
    return why;
  }
  if (::rename(aside.constData(), to.constData()) != 0) return lastError();
  return {};
}

}  // namespace voltrell::backup
