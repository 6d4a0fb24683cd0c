#pragma once
// A data folder's database held by one job alone, for work that rewrites files under every
// other user (renumbering a project, restoring a backup): the lock file is taken, then the
// container and every table it registers are opened exclusively. Destroying it closes the
// tables and the container and releases the lock.

#include <QString>
#include <memory>
#include <vector>

#include "engine/container.h"
#include "engine/table.h"
#include "store/lock_file.h"

namespace voltrell::store {

class DataFolder;

class ExclusiveDatabase {
 public:
  enum class Refusal {
    Locked,  // a lock file exists (another job runs) or cannot be created
    InUse,   // the container or a table is open elsewhere
  };
  struct HeldTable {
    QString name;  // OBJECTNAME as registered, trimmed
    std::unique_ptr<engine::Table> table;
  };

  // Nothing when refused (then nothing is held and `why` says why). A registered table whose
  // file is missing is left out; other failures of the engine propagate.
  static std::unique_ptr<ExclusiveDatabase> take(const DataFolder& folder, Refusal* why);
  ~ExclusiveDatabase();
  ExclusiveDatabase(const ExclusiveDatabase&) = delete;
  ExclusiveDatabase& operator=(const ExclusiveDatabase&) = delete;

  engine::Container& container() { return *container_; }
  // The registered tables in catalogue order, each once.
  std::vector<HeldTable>& tables() { return tables_; }

 private:
  ExclusiveDatabase() = default;
  // Declared first so that it is released last, after the tables and the container.
  std::unique_ptr<DataFolderLock> lock_;
  std::unique_ptr<engine::Container> container_;
  std::vector<HeldTable> tables_;
};

}  // namespace voltrell::store
