/*
 * Replaces a data folder with the contents of an archive, working on a copy until the last step.
 * restoreDatabase puts back what an interrupted restore left aside, takes the lock, holds the
 * current tables open, unpacks into a temporary folder, has checkRestored test it and then
 * exchanges the folders. The clean-up rests on the lifetime of its local objects, so the order in
 * which they are declared matters.
 */
#include "backup/restore_job.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "backup/folder_swap.h"
#include "backup/restore_leftovers.h"
#include "common/file_names.h"
#include "engine/error.h"
#include "engine/index_check.h"
#include "engine/table.h"
#include "forms/services/program_runner.h"
#include "store/data_folder.h"
#include "store/lock_file.h"
#include "store/table_check.h"

namespace voltrell::backup {
namespace {

// The tables of a folder: its .DBF files and its container.
QStringList tableFiles(const QString& folder) {
  QStringList tables;
  for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
    const QString suffix = file.suffix().toUpper();
    // Suffixes are compared in upper case, so orders.dbf counts as well. Links are passed over, as
    // they are in the copy a backup makes.
    if (!file.isSymLink() && (suffix == QStringLiteral("DBF") || suffix == QStringLiteral("DBC"))) {
      tables.append(file.filePath());
    }
  }
  return tables;
}

// Every table of the folder opened exclusively; one that cannot be read is left alone (it is
// about to be replaced), one open elsewhere throws.
std::vector<std::unique_ptr<engine::Table>> openExclusively(const QString& folder) {
  std::vector<std::unique_ptr<engine::Table>> tables;
  for (const QString& path : tableFiles(folder)) {
    try {
      engine::OpenOptions options;
      options.mode = engine::OpenMode::Exclusive;
      tables.push_back(engine::Table::open(path.toStdString(), options));
    } catch (const engine::EngineError& e) {
      if (e.kind() == engine::ErrorKind::Locked) throw;
    }
  }
  return tables;
}

// Why the restored folder is not a sound database; empty when it is.
RestoreResult checkRestored(const QString& restored) {
  const store::DataFolder folder(restored);
  // The container is looked for first, so an archive of unrelated files is reported as NoDatabase
  // and not as Damaged.
  if (!folder.hasContainer()) return {RestoreFailure::NoDatabase, {}};
  const store::TableCheck opened = store::checkTables(folder);
  if (opened.unreadable) {
    return {RestoreFailure::Damaged, QFileInfo(opened.unreadable->file).fileName() +
                                         QStringLiteral(": ") + opened.unreadable->reason};
  }
  if (!opened.damagedIndexes.empty()) {
    return {RestoreFailure::Damaged, QString::fromStdString(opened.damagedIndexes.front()) +
                                         QStringLiteral(": its index cannot be read")};
  }
  // Tables that open can still have an index that disagrees with their records, so each index is
  // checked in a second pass. The first problem ends the check: the detail names one table even
  // when several are damaged.
  for (const QString& table : tableFiles(restored)) {
    const QString name = QFileInfo(table).fileName();
    try {
      const engine::IndexCheck check = engine::checkTableIndex(table.toStdString());
      if (!check.problems.empty()) {
        return {RestoreFailure::Damaged,
                name + QStringLiteral(": ") + QString::fromStdString(check.problems.front())};
      }
    } catch (const engine::EngineError& e) {
      return {RestoreFailure::Damaged,
              name + QStringLiteral(": ") + QString::fromStdString(e.what())};
    }
  }
  return {};
}

}  // namespace

RestoreResult restoreDatabase(store::DataFolder& folder, const QString& zipProgram,
                              const QString& archive, RestoreProgress& progress) {
  folder.closeTables();
  // This must come before the lock: a lock file made in an empty data folder would make that
  // folder count as filled, and an old database lying aside would not be put back.
  if (const QString why = recoverInterruptedRestore(folder.path()); !why.isEmpty()) {
    return {RestoreFailure::SwapFailed, why};
  }
  // A lock file nobody holds (a job that died) is removed first, as the main loop does.
  store::DataFolderLock::Refusal refusal = store::DataFolderLock::Refusal::AlreadyLocked;
  // When a lock file is present takeLock is not called, so refusal keeps its starting value and
  // the message below says that the database is locked.
  const std::unique_ptr<store::DataFolderLock> lock =
      folder.lockFilePresent() ? nullptr : folder.takeLock(&refusal);
  if (!lock) {
    return {RestoreFailure::InUse, refusal == store::DataFolderLock::Refusal::AlreadyLocked
                                       ? QStringLiteral("The database is locked by a running job")
                                       : QStringLiteral("The lock file cannot be made")};
  }
  // Declared after the lock, so that on an early return the tables close before the lock object
  // goes.
  std::vector<std::unique_ptr<engine::Table>> held;
  try {
    held = openExclusively(folder.path());
  } catch (const engine::EngineError& e) {
    return {RestoreFailure::InUse, QString::fromStdString(e.what())};
  }

  removeRestoreLeftovers(folder.path());
  const QString prefix = restoreFolderPrefix(folder.path());
  // Qt replaces XXXXXX with random characters. The folder lies beside the data folder, so the
  // exchange stays within one directory, and its prefix lets a later restore find it if this one
  // is killed. It is deleted on each return from here on: before the exchange that is the unpacked
  // copy, after it the old database.
  QTemporaryDir restored(prefix + QStringLiteral("XXXXXX"));
  if (!restored.isValid()) {
    return {RestoreFailure::UnpackFailed,
            QFileInfo(prefix).path() + QStringLiteral(": ") + restored.errorString()};
  }
  progress.status(QStringLiteral("** Copying Data **"));
  const forms::ProgramOutcome unpacked = forms::runProgram(
      {zipProgram, {QStringLiteral("-e"), QStringLiteral("-p"), archive, restored.path()}, {}});
  // A program that ran and failed is quoted by its output alone; for one that did not start, its
  // path is put in front to show what was tried.
  if (!unpacked.started || unpacked.exitCode != 0) {
    QString why = unpacked.output.trimmed();
    if (!unpacked.started) why = zipProgram + QStringLiteral(": ") + why;
    return {RestoreFailure::UnpackFailed, why};
  }
  progress.reached(RestoreStep::Unpacked);

  // A lock file in the archive is stale: nobody holds the new folder.
  common::deleteMatching(restored.path() + QLatin1Char('/'),
                         {QString::fromLatin1(store::kLockFileName)});
  progress.status(QStringLiteral("Checking the restored tables"));
  if (RestoreResult check = checkRestored(restored.path()); !check.ok()) return check;
  progress.reached(RestoreStep::Checked);

  if (const QString why = exchangeFolders(folder.path(), restored.path()); !why.isEmpty()) {
    return {RestoreFailure::SwapFailed, why};
  }
  progress.reached(RestoreStep::Exchanged);
  // The old database is now in the new folder's place, removed with it.
  held.clear();
  return {};
}

}  // namespace voltrell::backup
