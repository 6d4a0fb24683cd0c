/*
 * Copies a project's header fields and its POPPM settings into the run state. A reload and the
 * project menu share the same two steps, header and then settings; the reload goes on to the asset
 * id flag, the backup reminder and the asset label. The date order is not part of the run state
 * but is switched for the whole run.
 */
#include "projects/project/project_loading.h"

#include <memory>

#include "common/clock.h"
#include "common/date_text.h"
#include "common/run_state.h"
#include "common/text_match.h"
#include "engine/codepage.h"
#include "forms/navigator.h"
#include "store/data_folder.h"
#include "store/field_text.h"
#include "store/parameter_keys.h"
#include "store/schema.h"

namespace voltrell::projects {
namespace {

// The stored bytes are in the code page named by the table's mark and pass through UTF-8, which is
// what QString::fromStdString reads.
QString descrip(engine::Table& poppm, store::ParameterKey key) {
  return QString::fromStdString(engine::toUtf8(store::GETDESCBYREF(poppm, key),
                                               engine::codePageOfMark(poppm.codePageMark())));
}

void takeHeader(common::RunState& state, const engine::Table& poppj) {
  state.project = store::fieldText(poppj, store::fields::PROJECTNO);
  state.projtitle = store::fieldText(poppj, store::fields::PROJTITLE);
}

// The settings that both a reload and a project shown in the project menu take from POPPM.
void takeSettings(common::RunState& state, engine::Table& poppm) {
  state.inhibitdays = nonWorkingDaysFor(state, poppm, QStringLiteral("SAT,SUN,"));
  state.backupwarning = store::GETFLAGBYREF(poppm, store::kBackup);
  applyDateOrder(poppm);
}

}  // namespace

QString nonWorkingDaysFor(const common::RunState& state, engine::Table& poppm,
                          const QString& fallback) {
  // Blanks alone count as not given. The trimming is only for the test; the text is returned as
  // held.
  if (!state.fixdays.trimmed().isEmpty()) return state.fixdays;
  const QString stored = descrip(poppm, store::kNonWorkingDays);
  return stored.trimmed().isEmpty() ? fallback : stored;
}

void applyDateOrder(engine::Table& poppm) {
  const bool american = descrip(poppm, store::kDateOrder).startsWith(QStringLiteral("US"));
  common::setDateOrderInForce(american ? common::DateOrder::American : common::DateOrder::British);
}

bool backupReminderDue(bool reminderOn, QStringView lastBackup, engine::Date today) {
  if (!reminderOn) return false;
  const std::optional<engine::Date> last = common::parseDate(lastBackup.trimmed());
  // Exactly 7 days is not yet due: on the 15th, a backup of the 8th passes and one of the 7th is
  // due. The test for no value must come first, as the later ones read it.
  return !last || last->isEmpty() || *last < today.addDays(-7);
}

bool RELOAD_PROJECT(common::RunState& state, store::DataFolder& folder,
                    const forms::Navigator& windows, engine::Table* poppj) {
  if (poppj != nullptr) {
    takeHeader(state, *poppj);
  } else {
    auto header = folder.open(store::POPPJ);
    header->goTop();
    takeHeader(state, *header);
  }
  engine::Table& settings = folder.parameterTable();
  takeSettings(state, settings);
  state.autoids = store::GETFLAGBYREF(settings, store::kAutoIds);
  // Must come after takeSettings, which sets both the flag tested here and the date order in which
  // the stored date is read.
  if (backupReminderDue(state.backupwarning, descrip(settings, store::kBackup),
                        common::clock().today())) {
    // With no reminder set in `windows`, a due one is passed over and the load goes on.
    if (windows.backupReminder) windows.backupReminder(state, folder, nullptr);
  }
  state.lbltitle = common::withoutTrailingBlanks(descrip(settings, store::kAssetLabel)).toString();
  return true;
}

void applyShownProject(common::RunState& state, const engine::Table& poppj, engine::Table& poppm) {
  takeHeader(state, poppj);
  takeSettings(state, poppm);
}

}  // namespace voltrell::projects
