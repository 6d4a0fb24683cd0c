#pragma once
// The restore of a database from its archive, which keeps the data folder as it was until the
// restored copy is known good: with the data folder's lock file taken and every table of it
// opened exclusively (no other workstation may have the database open), the zip program
// unpacks the archive into a new folder beside the data folder; every table there must open
// and its index agree with its records; only then are the two folders exchanged and the old
// one deleted. On any failure the data folder is as it was; what a restore killed part-way
// left beside the data folder is removed by the next one, which first puts back an old
// database left aside with no data folder (see restore_leftovers.h).

#include <QString>

namespace voltrell::store {
class DataFolder;
}

namespace voltrell::backup {

enum class RestoreStep { Unpacked, Checked, Exchanged };

class RestoreProgress {
 public:
  virtual ~RestoreProgress() = default;
  virtual void status(const QString& text) = 0;
  // Told when each step is done (before the next begins).
  virtual void reached(RestoreStep) {}
};

enum class RestoreFailure {
  None,
  InUse,         // the lock file is taken or a table is open on another workstation
  UnpackFailed,  // the zip program did not start or refused the archive
  NoDatabase,    // the archive holds no database container
  Damaged,       // a restored table cannot be read or its index disagrees
  SwapFailed,    // the folders could not be exchanged
};

struct RestoreResult {
  RestoreFailure failure = RestoreFailure::None;
  QString detail;  // what went wrong, for the user
  bool ok() const { return failure == RestoreFailure::None; }
};

// Closes the tables `folder` holds first. Runs `zipProgram -e -p ARCHIVE NEWFOLDER`.
RestoreResult restoreDatabase(store::DataFolder& folder, const QString& zipProgram,
                              const QString& archive, RestoreProgress& progress);

}  // namespace voltrell::backup
