#pragma once
// The check of a database's tables at each opening. A table whose structural index cannot be
// opened while the table itself can (the engine's repair opening) has a damaged index, which
// is rebuilt under the lock file with the tags it still names and those of the schema. A
// table that cannot be opened even so cannot be read, as a container that cannot be opened;
// a file in use elsewhere is neither.

#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace voltrell::store {

class DataFolder;

struct UnreadableTable {
  QString file;    // the file the engine named (the table, its memo or index file)
  QString reason;  // the engine's message
};

struct TableCheck {
  std::vector<std::string> damagedIndexes;  // schema names of the tables, in schema order
  // The container or the first table that cannot be read.
  std::optional<UnreadableTable> unreadable;
};

// Opens the container and each table of the database that the folder holds, shared, and
// closes them again.
TableCheck checkTables(const DataFolder& folder);

enum class IndexRepairOutcome {
  Done,
  CannotLock,  // a lock file exists or cannot be created: nothing changed
  InUse,       // another workstation has a table open: the tables before it are rebuilt
};

// Rebuilds the indexes of `tables` (schema names) under the lock file, each table opened
// exclusively. The tables the folder holds are closed first. Other failures propagate.
IndexRepairOutcome rebuildIndexes(DataFolder& folder, const std::vector<std::string>& tables);

}  // namespace voltrell::store
