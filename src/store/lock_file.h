#pragma once
// The lock file LOCKED.DCT of a data folder. A maintenance job (table creation, reindex,
// structure upgrade) holds it from start to end: the file exists and the job holds an
// operating-system lock on it, so the kernel releases the lock if the job dies. A lock file
// that nobody holds is stale and is removed by the main loop's test.

#include <QString>
#include <memory>
#include <optional>

namespace voltrell::engine {
class File;
}

namespace voltrell::store {

inline constexpr char kLockFileName[] = "LOCKED.DCT";
inline constexpr char kLockFileCreatedAs[] = "Locked.DCT";

class DataFolderLock {
 public:
  enum class Refusal { AlreadyLocked, CannotCreate };

  // Takes the lock of `folder` (with its closing separator). Refused when a lock file exists,
  // whoever holds it, or when it cannot be created.
  static std::unique_ptr<DataFolderLock> take(const QString& folder, Refusal* why = nullptr);
  ~DataFolderLock();  // releases: closes and deletes the file
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

 private:
  DataFolderLock(QString path, std::unique_ptr<engine::File> file);
  QString path_;
  std::unique_ptr<engine::File> file_;
};

// The main loop's test: deletes a stale lock file of `folder` and says whether a lock file
// is still there (held by a running job, or not deletable).
bool lockFilePresent(const QString& folder);

}  // namespace voltrell::store
