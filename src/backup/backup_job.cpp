/*
 * Zips a copy of a data folder inside a private temporary folder, then copies the archive out.
 * makeArchive() records the archive's path and copyTo() reads it, so copyTo() must follow a
 * makeArchive() that succeeded. Failed steps come back as a StepResult, whereas the constructor
 * throws when it cannot make the work folder.
 */
#include "backup/backup_job.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "backup/staging_copy.h"
#include "engine/error.h"
#include "forms/services/program_runner.h"

namespace voltrell::backup {

namespace {

// The name pattern of the work folder, in the temp folder made when missing.
QString workFolderPattern(const QString& tempFolder) {
  // QTemporaryDir does not create missing parents, so this comes first; if it fails, work_ turns
  // out invalid and the constructor throws.
  QDir().mkpath(tempFolder);
  return QDir(tempFolder).filePath(QStringLiteral("backup-XXXXXX"));
}

}  // namespace

BackupWork::BackupWork(const QString& tempFolder) : work_(workFolderPattern(tempFolder)) {
  if (!work_.isValid()) {
    throw engine::EngineError(engine::ErrorKind::Io, engine::ErrorNumber::WriteFailed,
                              "Cannot make a work folder for the backup",
                              tempFolder.toStdString() + ": " + work_.errorString().toStdString());
  }
}

StepResult BackupWork::makeArchive(const QString& dataFolder, const QString& zipProgram,
                                   const QString& archiveName,
                                   const std::function<void(const QString& text)>& status) {
  const QString staging = work_.filePath(QStringLiteral("copy"));
  QDir().mkpath(staging);
  try {
    copyDataFolder(dataFolder, staging, {archiveName},
                   [&](const QString& file) { status(QStringLiteral("Copying ") + file); });
  } catch (const engine::EngineError& e) {
    const QString detail = QString::fromStdString(e.what());
    return {e.kind() == engine::ErrorKind::Locked ? StepFailure::InUse : StepFailure::CopyFailed,
            detail};
  }
  status(QStringLiteral("** Zipping Up Data **"));
  // The archive lies beside the staging folder, not in it, so the zip program does not meet its
  // own output.
  archive_ = work_.filePath(archiveName);
  const forms::ProgramOutcome outcome =
      forms::runProgram({zipProgram, {QStringLiteral("-a"), archive_, staging}, {}});
  if (!outcome.started) {
    return {StepFailure::ZipFailed, zipProgram + QStringLiteral(": ") + outcome.output.trimmed()};
  }
  // Exit code 0 is not enough; the archive must also exist as a file.
  if (outcome.exitCode != 0 || !QFileInfo(archive_).isFile()) {
    return {StepFailure::ZipFailed, outcome.output.trimmed()};
  }
  return {};
}

StepResult BackupWork::copyTo(const QString& exportFolder) const {
  // Plain concatenation, hence the closing separator the caller must supply.
  const QString target = exportFolder + QFileInfo(archive_).fileName();
  QFile source(archive_);
  QSaveFile copy(target);
  if (!source.open(QIODevice::ReadOnly)) return {StepFailure::CopyFailed, source.errorString()};
  if (!copy.open(QIODevice::WriteOnly)) {
    return {StepFailure::CopyFailed, target + QStringLiteral(": ") + copy.errorString()};
  }
  while (!source.atEnd()) {
    const QByteArray chunk = source.read(1 << 20);
    // Copies in chunks of up to 1 MiB. An empty read before the end means a read error. Cancelling
    // makes commit() below return false, so a broken copy is reported there and an earlier archive
    // stays in place.
    if (chunk.isEmpty() || copy.write(chunk) != chunk.size()) {
      copy.cancelWriting();
      break;
    }
  }
  if (!copy.commit()) {
    return {StepFailure::CopyFailed, target + QStringLiteral(": ") + copy.errorString()};
  }
  return {};
}

}  // namespace voltrell::backup
