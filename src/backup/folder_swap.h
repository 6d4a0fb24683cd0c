#pragma once
// Puts a new folder in the place of an old one in one step where the file system can
// (Linux renameat2 with RENAME_EXCHANGE): afterwards `current` holds what `replacement` held
// and `replacement` holds the old folder, for the caller to delete. Where the exchange is not
// supported the old folder is renamed aside (`replacement` + kAsideSuffix) and the new one in,
// and on a failure of the second rename the old one is put back (once the new one is in, the
// old one may stay aside). Returns an empty text, or what went wrong.

#include <QByteArray>
#include <QString>

namespace voltrell::backup {

inline constexpr char kAsideSuffix[] = ".old";

QString exchangeFolders(const QString& current, const QString& replacement);

// The file system's renames of folders, replaceable with forms::ScopedService (a file system
// without the exchange). Both return false with errno set when they fail.
class FolderRenames {
 public:
  virtual ~FolderRenames() = default;
  virtual bool exchange(const QByteArray& a, const QByteArray& b) = 0;
  virtual bool rename(const QByteArray& from, const QByteArray& to) = 0;
  static FolderRenames& platform();
};

}  // namespace voltrell::backup
