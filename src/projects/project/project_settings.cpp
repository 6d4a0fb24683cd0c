/*
 * Reads a project's settings from POPPJ and POPPM into one structure and writes an edited one
 * back. The week is held as seven working flags but stored as a text of the days that do not work,
 * and two functions convert between them. Reading uses the record POPPJ stands on, while saving
 * settings or a logo first finds the header again by its number.
 */
#include "projects/project/project_settings.h"

#include <algorithm>

#include "common/run_state.h"
#include "engine/codepage.h"
#include "projects/project/project_header.h"
#include "projects/project/project_loading.h"
#include "store/field_text.h"
#include "store/parameter_keys.h"
#include "store/schema.h"

namespace voltrell::projects {
namespace {

QString descrip(engine::Table& poppm, store::ParameterKey key) {
  return QString::fromStdString(engine::toUtf8(store::GETDESCBYREF(poppm, key),
                                               engine::codePageOfMark(poppm.codePageMark())));
}

// Puts POPPJ on the header `number`; false when it is not held.
bool findHeader(engine::Table& poppj, const QString& number) {
  // A number that is not held leaves POPPJ past the end, which the next test reports as false. A
  // blank number goes to the first header instead of failing.
  goToHeader(poppj, number);
  return hasProjectNumber(poppj);
}

}  // namespace

WeekDayFlags workingDaysOf(QStringView nonWorkingDays) {
  WeekDayFlags working{};
  for (std::size_t day = 0; day < kWeekDays.size(); ++day) {
    // A plain search that minds letter case: "SAT,SUN," clears Saturday and Sunday, and "NONE"
    // clears no day because no day name occurs in it.
    working[day] = !nonWorkingDays.contains(QLatin1String(kWeekDays[day]));
  }
  return working;
}

QString nonWorkingDaysText(const WeekDayFlags& working) {
  QString text;
  for (std::size_t day = 0; day < kWeekDays.size(); ++day) {
    if (!working[day]) text += QLatin1String(kWeekDays[day]) + QLatin1Char(',');
  }
  // An empty text would not do for a week without days off: nonWorkingDaysFor takes a blank stored
  // value as missing and returns its fallback.
  return text.isEmpty() ? QStringLiteral("NONE") : text;
}

ProjectSettings loadProjectSettings(common::RunState& state, const engine::Table& poppj,
                                    engine::Table& poppm) {
  state.inhibitdays = nonWorkingDaysFor(state, poppm, QStringLiteral("SAT,SUN"));
  ProjectSettings settings;
  settings.title = poppj.eof() ? QString() : store::fieldText(poppj, store::fields::PROJTITLE);
  // When `fixdays` is set, the flags show those days and not the stored ones.
  settings.working = workingDaysOf(state.inhibitdays);
  settings.backupWarning = store::GETFLAGBYREF(poppm, store::kBackup);
  settings.autoIds = store::GETFLAGBYREF(poppm, store::kAutoIds);
  settings.americanDates = descrip(poppm, store::kDateOrder).startsWith(QStringLiteral("US"));
  return settings;
}

SettingsSaveOutcome saveProjectSettings(common::RunState& state, engine::Table& poppj,
                                        engine::Table& poppm, const QString& number,
                                        const ProjectSettings& settings) {
  const bool someDayWorks =
      std::find(settings.working.begin(), settings.working.end(), true) != settings.working.end();
  // Tested before findHeader, so this refusal also leaves POPPJ where it was.
  if (!someDayWorks) return SettingsSaveOutcome::NoWorkingDay;
  if (!findHeader(poppj, number)) return SettingsSaveOutcome::HeaderVanished;
  poppj.replace(store::fields::PROJTITLE, store::tableBytes(poppj, settings.title));
  state.projtitle = store::fieldText(poppj, store::fields::PROJTITLE);
  // From here on only POPPM changes: `inhibitdays`, `backupwarning` and the date order in force
  // keep their values until the settings are loaded again.
  store::SETDESCBYREF(poppm, store::kNonWorkingDays,
                      store::tableBytes(poppm, nonWorkingDaysText(settings.working)));
  store::SETFLAGBYREF(poppm, store::kBackup, settings.backupWarning);
  store::SETFLAGBYREF(poppm, store::kAutoIds, settings.autoIds);
  store::SETDESCBYREF(poppm, store::kDateOrder, settings.americanDates ? "US" : "UK");
  return SettingsSaveOutcome::Saved;
}

bool storeLogo(engine::Table& poppj, const QString& number, const QByteArray& imageFile) {
  if (!findHeader(poppj, number)) return false;
  // The size is passed along because image data may hold zero bytes, at which a copy without it
  // would stop.
  poppj.replace(store::fields::LOGO, std::string(imageFile.constData(), imageFile.size()));
  return true;
}

QByteArray logoBytes(const engine::Table& poppj) {
  if (poppj.eof()) return {};
  // Taken as raw bytes, without the code page conversion that text fields get, which would alter
  // the image.
  const std::string bytes = poppj.text(store::fields::LOGO);
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace voltrell::projects
