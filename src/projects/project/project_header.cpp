/*
 * Finds a project's header in POPPJ and creates the header of a new database. A save cleans and
 * checks the number, gathers values from the defaults table, puts the given number and title in
 * their place and appends them as one record. The run state and the missing POPPM keys follow the
 * append, so an engine failure before that point leaves `project` as it was.
 */
#include "projects/project/project_header.h"

#include <optional>
#include <utility>
#include <vector>

#include "common/path_helpers.h"
#include "common/run_state.h"
#include "projects/project/project_number.h"
#include "store/data_folder.h"
#include "store/field_text.h"
#include "store/parameter_keys.h"
#include "store/schema.h"

namespace voltrell::projects {
namespace {

using FieldValues = std::vector<std::pair<std::string, engine::Value>>;

// The fields of the defaults table's first visible record that POPPJ has with the same type;
// nothing when there is no defaults table or it holds no visible record.
FieldValues defaultHeader(const common::RunState& state, const engine::Table& poppj) {
  // `whereami` must already end with a separator, since the folder name is joined to it directly.
  const store::DataFolder folder(state.whereami + QStringLiteral("DEFAULTS") +
                                 common::pathSeparator());
  if (!folder.hasTable(store::POPPJ)) return {};
  auto defaults = folder.openReadOnly(store::POPPJ);
  const std::uint32_t count = defaults->recordCount();
  // Goes by record number, so the first visible record is the undeleted one with the lowest
  // number, whatever order a tag would give.
  for (std::uint32_t recno = 1; recno <= count; ++recno) {
    defaults->go(recno);
    if (defaults->deleted()) continue;
    FieldValues values;
    for (const engine::Field& field : defaults->fields()) {
      if (field.isSystem() || !poppj.hasField(field.name)) continue;
      // Only the type has to agree; a difference in field length does not keep a value out.
      if (poppj.field(field.name).type != field.type) continue;
      values.emplace_back(field.name, defaults->get(field.name));
    }
    return values;
  }
  return {};
}

// The keys the project menu adds to a database's settings when they are missing.
void addMissingKeys(engine::Table& poppm, bool backupwarning) {
  // The seeks need the POPPM tag, so the caller's order is saved and put back before anything is
  // written. A key that is found keeps its value.
  const std::string savedOrder = poppm.order();
  poppm.setOrder(store::POPPM);
  const bool hasBackup = poppm.seek(std::string(store::kBackup.designator) + store::kBackup.code);
  const bool hasDateOrder =
      poppm.seek(std::string(store::kDateOrder.designator) + store::kDateOrder.code);
  poppm.setOrder(savedOrder);
  if (!hasBackup) store::SETFLAGBYREF(poppm, store::kBackup, backupwarning);
  if (!hasDateOrder) store::SETDESCBYREF(poppm, store::kDateOrder, "UK");
}

}  // namespace

void goToHeader(engine::Table& poppj, const QString& project) {
  poppj.setOrder(store::POPPJ);
  if (project.trimmed().isEmpty()) {
    poppj.goTop();
  } else {
    // The number is cut or filled to the full key width: "SITE1" is sought as "SITE1" and five
    // blanks.
    poppj.seek(store::tableBytes(
        poppj, project.leftJustified(kProjectNumberWidth, QLatin1Char(' '), true)));
  }
}

bool hasProjectNumber(const engine::Table& poppj) {
  return !poppj.eof() && !store::fieldText(poppj, store::fields::PROJECTNO).trimmed().isEmpty();
}

SaveOutcome saveNewHeader(common::RunState& state, engine::Table& poppj, engine::Table& poppm,
                          const QString& number, const QString& title) {
  const QString cleaned = cleanProjectNumber(number);
  if (cleaned.trimmed().isEmpty()) return SaveOutcome::NumberMissing;
  // The same bytes serve the seek and the stored field, so the number checked is the number
  // written.
  const std::string key = store::tableBytes(poppj, cleaned);
  poppj.setOrder(store::POPPJ);
  if (poppj.seek(key)) return SaveOutcome::NumberExists;

  FieldValues values = defaultHeader(state, poppj);
  // The defaults' own number and title are dropped first, so that the append names each of these
  // fields once.
  std::erase_if(values, [](const auto& value) {
    return value.first == store::fields::PROJECTNO || value.first == store::fields::PROJTITLE;
  });
  values.emplace_back(store::fields::PROJECTNO, key);
  values.emplace_back(store::fields::PROJTITLE,
                      store::tableBytes(poppj, title.left(kProjectTitleWidth)));
  poppj.append(values);
  state.project = cleaned;
  addMissingKeys(poppm, state.backupwarning);
  return SaveOutcome::Saved;
}

}  // namespace voltrell::projects
