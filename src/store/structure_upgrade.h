#pragma once
// The structure check and upgrade of a database: the version stored in POPPM ("0"/"-1")
// against the program's, and the one defined step 1.00 to 1.01 (REFNO and tag POPASS4 on
// POPASSET, filled from each appliance's latest test), run under the lock file with the
// container held exclusively. Engine failures propagate to the caller's general handler;
// the stored version is then still the old one, so the step runs again at the next opening.

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

namespace voltrell::engine {
class Table;
}

namespace voltrell::store {

class DataFolder;

// Positions POPPM on the version record (or past the end when it is absent) and says
// whether the upgrade screen must be shown: the key is absent, or the first 10 characters
// of its DESCRIP differ from `version` (padded to 10).
bool structureCheckNeeded(engine::Table& poppm, std::string_view version);
// DESCRIP of the record POPPM stands on, trimmed; "" past the end.
std::string storedVersionAt(engine::Table& poppm);
// The stored version read afresh from the folder's POPPM.
std::string readStoredVersion(const DataFolder& folder);

// Whether a stored version is a number greater than the program's (a newer database).
bool isNewerVersion(std::string_view stored, std::string_view program);

// Writes the stored version in the folder's POPPM, appending "0"/"-1" when absent.
bool UPDATE_STPM(DataFolder& folder, std::string_view version);

class UpgradeProgress {
 public:
  virtual ~UpgradeProgress() = default;
  virtual void status(const QString& text) = 0;
  virtual void append(const QString& text) = 0;  // to the text area
};

enum class UpgradeOutcome {
  Done,
  CannotLock,      // a lock file exists or cannot be created: nothing changed
  ContainerInUse,  // another workstation has the database open: nothing changed
};

// "Update Structure Now" on `folder`; `version` is the program's.
UpgradeOutcome upgradeStructure(DataFolder& folder, std::string_view version,
                                UpgradeProgress& progress);

// Fills POPASSET.REFNO with the REFNO of each appliance's latest test (the last of its run
// in tag POPEVNT1), blanks when it has none. Both tables open, POPASSET with REFNO.
void fillReferenceNumbers(engine::Table& assets, engine::Table& events);

}  // namespace voltrell::store
