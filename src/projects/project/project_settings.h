#pragma once
// The settings of a project that its settings window edits: the header's title and logo, and
// the keys of POPPM for the non-working days, the backup reminder, asset ids as numbers and
// the date order. Engine failures propagate to the caller's general handler.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <array>

#include "engine/table.h"
#include "forms/window_entry.h"

namespace voltrell::projects {

// The days of the week in the order the non-working days are stored, Sunday first.
inline constexpr std::array<const char*, 7> kWeekDays{"SUN", "MON", "TUE", "WED",
                                                      "THU", "FRI", "SAT"};
using WeekDayFlags = std::array<bool, 7>;  // in kWeekDays order

// The working days of a non-working-days text: a day works unless its name occurs in it.
WeekDayFlags workingDaysOf(QStringView nonWorkingDays);
// The stored text: the name and "," of each day that does not work, in kWeekDays order;
// "NONE" when every day works.
QString nonWorkingDaysText(const WeekDayFlags& working);

struct ProjectSettings {
  QString title;
  WeekDayFlags working{};
  bool backupWarning = false;
  bool autoIds = false;
  bool americanDates = false;
};

// What the settings window shows of the header POPPJ stands on: its title, the non-working
// days in force (which become `inhibitdays`: `fixdays`, else the stored days, else
// "SAT,SUN"), the two flags (false when a key is missing) and the date order.
ProjectSettings loadProjectSettings(common::RunState& state, const engine::Table& poppj,
                                    engine::Table& poppm);

enum class SettingsSaveOutcome { Saved, NoWorkingDay, HeaderVanished };

// Saves the settings of the header `number`: refused with nothing written when no day works
// or the header is gone. Stores the title (and sets `projtitle` to it as stored), then the
// days, the flags and "UK" or "US", creating missing keys.
SettingsSaveOutcome saveProjectSettings(common::RunState& state, engine::Table& poppj,
                                        engine::Table& poppm, const QString& number,
                                        const ProjectSettings& settings);

// Stores the bytes of an image file as the logo of the header `number`; false when the header
// is gone.
bool storeLogo(engine::Table& poppj, const QString& number, const QByteArray& imageFile);
// The logo bytes of the header POPPJ stands on; empty past the end.
QByteArray logoBytes(const engine::Table& poppj);

}  // namespace voltrell::projects
