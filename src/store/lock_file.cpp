#include "store/lock_file.h"

#include <unistd.h>

#include <QFile>
#include <filesystem>
#include <system_error>

#include "common/file_names.h"
#include "engine/error.h"
#include "engine/file.h"
#include "store/conversions.h"

namespace voltrell::store {

namespace {

using engine::FileSystem;
using engine::LockType;
using engine::OpenFlags;

// The whole file is locked: one byte at 0 is enough, since both sides use the same byte.
constexpr std::uint64_t kLockOffset = 0;
constexpr std::uint64_t kLockLength = 1;

std::optional<QString> existingLockFile(const QString& folder) {
  const auto name = common::existingName(folder, QString::fromLatin1(kLockFileName));
  if (!name) return std::nullopt;
  return common::pathInFolder(folder, *name);
}

}  // namespace

DataFolderLock::DataFolderLock(QString path, std::unique_ptr<engine::File> file)
    : path_(std::move(path)), file_(std::move(file)) {}

DataFolderLock::~DataFolderLock() {
  // Delete while still holding the lock, so that nobody sees an unheld file in between.
  QFile::remove(path_);
  file_.reset();
}

std::unique_ptr<DataFolderLock> DataFolderLock::take(const QString& folder, Refusal* why) {
  auto refuse = [why](Refusal reason) {
    if (why) *why = reason;
    return std::unique_ptr<DataFolderLock>();
  };
  if (existingLockFile(folder)) return refuse(Refusal::AlreadyLocked);

  // The file is made and locked under a private name, then linked into place: the link fails
  // when a lock file appeared meanwhile, and the lock file is never visible unlocked.
  const QString target = common::pathInFolder(folder, QString::fromLatin1(kLockFileCreatedAs));
  const QString scratch = target + QStringLiteral(".%1.tmp").arg(::getpid());
  FileSystem& fs = FileSystem::real();
  std::unique_ptr<engine::File> file;
  try {
    file = fs.open(nativePath(scratch), OpenFlags::CreateOrReplace);
    if (!file->tryLock(kLockOffset, kLockLength, LockType::Exclusive)) {
      fs.remove(nativePath(scratch));
      return refuse(Refusal::CannotCreate);
    }
  } catch (const engine::EngineError&) {
    return refuse(Refusal::CannotCreate);
  }
  std::error_code linkError;
  std::filesystem::create_hard_link(nativePath(scratch), nativePath(target), linkError);
  fs.remove(nativePath(scratch));
  if (linkError) {
    return refuse(linkError == std::errc::file_exists ? Refusal::AlreadyLocked
                                                      : Refusal::CannotCreate);
  }
  return std::unique_ptr<DataFolderLock>(new DataFolderLock(target, std::move(file)));
}

bool lockFilePresent(const QString& folder) {
  const auto path = existingLockFile(folder);
  if (!path) return false;
  try {
    auto file = FileSystem::real().open(nativePath(*path), OpenFlags::ReadOnly);
    if (!file->tryLock(kLockOffset, kLockLength, LockType::Shared)) return true;
  } catch (const engine::EngineError&) {
    // Not openable: deleting it below decides.
  }
  QFile::remove(*path);
  return existingLockFile(folder).has_value();
}

}  // namespace voltrell::store
