/*
 * Tells three kinds of opening failure apart: file in use, damaged index, unreadable file.
 * checkTables opens each table normally and, if that fails for a reason other than a lock, once
 * more without its index; the names it collects are in the form rebuildIndexes takes.
 */
#include "store/table_check.h"

#include "engine/container.h"
#include "engine/error.h"
#include "engine/table.h"
#include "store/data_folder.h"
#include "store/schema.h"
#include "store/table_creation.h"

namespace voltrell::store {

namespace {

bool inUse(const engine::EngineError& error) { return error.kind() == engine::ErrorKind::Locked; }

UnreadableTable unreadableBy(const engine::EngineError& error) {
  return {QString::fromStdString(error.detail()), QString::fromStdString(error.message())};
}

}  // namespace

TableCheck checkTables(const DataFolder& folder) {
  TableCheck check;
  if (folder.hasContainer()) {
    try {
      folder.openContainer(engine::OpenMode::Shared);
    } catch (const engine::EngineError& error) {
      // A container in use elsewhere does not end the check; the tables are still tried.
      if (!inUse(error)) {
        check.unreadable = unreadableBy(error);
        return check;
      }
    }
  }
  for (const TableDef* def : databaseTables()) {
    if (!folder.hasTable(def->name)) continue;
    try {
      folder.open(def->name);
      continue;
    } catch (const engine::EngineError& error) {
      if (inUse(error)) continue;
    }
    // Success here after the failure above puts the fault in the index, as the table itself opens.
    try {
      folder.openIgnoringIndex(def->name);
      check.damagedIndexes.push_back(def->name);
    } catch (const engine::EngineError& error) {
      // Another workstation may have taken the file between the two attempts.
      if (inUse(error)) continue;
      check.unreadable = unreadableBy(error);
      return check;
    }
  }
  return check;
}

IndexRepairOutcome rebuildIndexes(DataFolder& folder, const std::vector<std::string>& tables) {
  // Tables still held here would stand in the way of the exclusive openings below; they stay
  // closed even when the lock is refused.
  folder.closeTables();
  const auto lock = folder.takeLock();
  if (!lock) return IndexRepairOutcome::CannotLock;
  for (const std::string& name : tables) {
    std::unique_ptr<engine::Table> table;
    try {
      table = folder.openForRepair(name);
    } catch (const engine::EngineError& error) {
      if (inUse(error)) return IndexRepairOutcome::InUse;
      throw;
    }
    // Tags whose definitions were lost with the damage are made again from the schema.
    addMissingTags(*table, schemaTags(*table, name));
  }
  return IndexRepairOutcome::Done;
}

}  // namespace voltrell::store
