#pragma once
// Loading a project's number, title and settings into the run-wide state. RELOAD_PROJECT
// works on the caller's open POPPJ (on the header to load), or opens it from the data folder
// for its own use (then the first header is loaded); POPPM is the folder's parameter table.
// Engine failures propagate to the caller's general handler.

#include <QString>
#include <QStringView>

#include "engine/date.h"
#include "engine/table.h"
#include "forms/window_entry.h"

namespace voltrell::projects {

// The non-working days in force: `fixdays` when the command line gave them, else the stored
// "0"/"-2" days, else `fallback` ("SAT,SUN," for project loading, "SAT,SUN" in the main menu).
QString nonWorkingDaysFor(const common::RunState& state, engine::Table& poppm,
                          const QString& fallback);
// Switches the run's date order: American when "0"/"DT" begins with "US", else British.
void applyDateOrder(engine::Table& poppm);
// Whether the backup reminder is due: it is on, and the last backup date (read in the date
// order in force) is empty, unreadable or more than 7 days before today.
bool backupReminderDue(bool reminderOn, QStringView lastBackup, engine::Date today);

// Loads `project`, `projtitle`, `inhibitdays`, `backupwarning`, `autoids`, the date order and
// `lbltitle`, and opens the backup reminder of `windows` when it is due. Returns true.
bool RELOAD_PROJECT(common::RunState& state, store::DataFolder& folder,
                    const forms::Navigator& windows, engine::Table* poppj = nullptr);

// What the project menu applies when it is closed with "apply them": `project` and
// `projtitle` from POPPJ's current record, `inhibitdays`, the date order and `backupwarning`.
void applyShownProject(common::RunState& state, const engine::Table& poppj, engine::Table& poppm);

}  // namespace voltrell::projects
