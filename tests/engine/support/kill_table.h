#pragma once
// The table the kill tests write: a memo field and tags of several kinds, every record
// stamped with the number of the write that made it, in each field and in its memo, so that
// a record whose fields and memo come from different writes shows as torn. A TableState is
// what the table must hold after a given count of finished writes; inspect() opens the table
// as a user would and lists what differs from the nearest of the states it may be in.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/table.h"

namespace voltrell::engine::testing {

// The fields and values of write `stamp`: N holds the stamp, CODE, EDATE and NOTES are
// made from it (the memo 60 to 120 bytes long, two blocks of 64 whatever its length).
std::vector<FieldSpec> stampedFields();
std::vector<std::pair<std::string, Value>> stampedValues(long stamp);

// A character key, a DTOS() date key joined with a field, and a descending key with a
// FOR clause on DELETED(), so that deletes change a tag too.
std::vector<TagSpec> stampedTags();

struct RecordState {
  long stamp = 0;
  bool deleted = false;
  friend bool operator==(const RecordState&, const RecordState&) = default;
};

struct TableState {
  std::vector<RecordState> records;      // in record order
  std::vector<std::string> addedFields;  // character fields of width 3 after NOTES, blank
  std::vector<TagSpec> tags;             // in any order
};

// Records 1..count stamped 1..count; every `deletedEvery`th one deleted (0: none).
TableState stampedState(long count, long deletedEvery);
// Writes that state into a new table at `path` with the stamped tags.
void createStampedTable(const std::filesystem::path& path, const TableState& state);

// One kind of damage found in a table, with what shows it.
struct Finding {
  std::string damage;  // short name, counted per kind of damage
  std::string detail;
};

struct Inspection {
  std::vector<Finding> findings;  // empty: the table is sound
  std::string repair;             // what the opening said it repaired, or ""
};

// Opens `path` with the normal opening, compares it with each of `candidates` (the states a
// killed writer may have left) and keeps the findings of the nearest one; then runs the index
// checker, looks for staging files left beside the table and, once it is closed, for a mark
// left in its header's reserved bytes.
Inspection inspect(const std::filesystem::path& path, const std::vector<TableState>& candidates);

}  // namespace voltrell::engine::testing
