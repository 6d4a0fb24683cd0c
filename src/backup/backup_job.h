#pragma once
// The steps of a backup, run directly: a consistent copy of the data folder in a private work
// folder, the zip program run on the copy (with an argument list, no shell), and the copy of
// the archive to the export folder, which replaces an earlier archive there only once it is
// complete. The window shows the "Insert Removable Disc" pause between the two steps.

#include <QString>
#include <QTemporaryDir>
#include <functional>

namespace voltrell::backup {

enum class StepFailure {
  None,
  InUse,       // a table is held elsewhere (exclusively, or by a write that does not end)
  ZipFailed,   // the zip program did not start, failed or made no archive
  CopyFailed,  // a file could not be copied
};

struct StepResult {
  StepFailure failure = StepFailure::None;
  QString detail;  // what went wrong, for the user
  bool ok() const { return failure == StepFailure::None; }
};

class BackupWork {
 public:
  // The work folder is made in `tempFolder`; it is removed with this object.
  explicit BackupWork(const QString& tempFolder);
  BackupWork(const BackupWork&) = delete;
  BackupWork& operator=(const BackupWork&) = delete;

  // Copies the data folder (see staging_copy.h) and runs `zipProgram -a ARCHIVE COPY`.
  // `status` is told each file copied, then "** Zipping Up Data **".
  StepResult makeArchive(const QString& dataFolder, const QString& zipProgram,
                         const QString& archiveName,
                         const std::function<void(const QString& text)>& status);
  // Copies the archive made to `exportFolder` (with its closing separator) under its name.
  StepResult copyTo(const QString& exportFolder) const;

 private:
  QTemporaryDir work_;
  QString archive_;
};

}  // namespace voltrell::backup
