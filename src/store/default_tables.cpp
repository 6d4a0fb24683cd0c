#include "store/default_tables.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <utility>
#include <vector>

#include "common/file_names.h"
#include "engine/error.h"
#include "engine/table.h"
#include "store/conversions.h"
#include "store/data_folder.h"
#include "store/field_text.h"
#include "store/parameter_keys.h"
#include "store/schema.h"
#include "store/table_creation.h"

namespace voltrell::store {
namespace {

using engine::Table;

// Deletes the table's files (data, memo and index, names matched without regard to case);
// false when one of them stays.
bool removeTableFiles(const DataFolder& folder, const TableDef& def) {
  for (const char* extension : {".DBF", ".FPT", ".CDX"}) {
    const QString name = QString::fromStdString(def.name) + QLatin1String(extension);
    const std::optional<QString> existing = common::existingName(folder.path(), name);
    if (existing && !QFile::remove(folder.path() + *existing)) return false;
  }
  return true;
}

// Appends the current record of `source` to `target`, field by field for the fields both
// tables have with the same type.
void appendCopy(const Table& source, Table& target) {
  std::vector<std::pair<std::string, engine::Value>> values;
  for (const engine::Field& field : source.fields()) {
    if (field.isSystem() || !target.hasField(field.name)) continue;
    if (target.field(field.name).type != field.type) continue;
    values.emplace_back(field.name, source.get(field.name));
  }
  target.append(values);
}

// Makes the table `def` afresh in `defaults` with its tags and the records `copyRecords`
// appends; false when the old files cannot be removed or an engine operation fails.
bool replaceTable(const DataFolder& defaults, const TableDef& def,
                  const std::function<void(Table&)>& copyRecords) {
  if (!QDir().mkpath(defaults.path()) || !removeTableFiles(defaults, def)) return false;
  try {
    auto table = defaults.create(def);
    copyRecords(*table);
    addMissingTags(*table, def.tags);
    return true;
  } catch (const engine::EngineError&) {
    removeTableFiles(defaults, def);  // a half-made copy is no copy
    return false;
  }
}

bool isKey(const Table& poppm, ParameterKey key) {
  return trimmed(poppm.text(fields::DESIGNATOR)) == key.designator &&
         trimmed(poppm.text(fields::CODE)) == key.code;
}

}  // namespace

bool saveDefaults(const DataFolder& data, const DataFolder& defaults, const QString& project) {
  auto poppj = data.openReadOnly(POPPJ);
  poppj->setOrder(POPPJ);
  const int width = poppj->field(fields::PROJECTNO).length;
  if (!poppj->seek(tableBytes(*poppj, project.leftJustified(width, QLatin1Char(' '), true)))) {
    return false;
  }
  auto poppm = data.openReadOnly(POPPM);
  const bool header =
      replaceTable(defaults, popPj(), [&](Table& copy) { appendCopy(*poppj, copy); });
  const bool parameters = replaceTable(defaults, popPm(), [&](Table& copy) {
    const std::uint32_t count = poppm->recordCount();
    for (std::uint32_t recno = 1; recno <= count; ++recno) {
      poppm->go(recno);
      if (poppm->deleted()) continue;
      appendCopy(*poppm, copy);
      // The date of the last backup belongs to this database: a new one starts never backed up.
      if (isKey(copy, kBackup)) copy.replace(fields::DESCRIP, std::string());
    }
  });
  return header && parameters && defaults.hasTable(POPPJ) && defaults.hasTable(POPPM);
}

}  // namespace voltrell::store
