#pragma once
// The project header in POPPJ: finding the header the project menu shows, and saving the
// header of a new database. Engine failures propagate to the caller's general handler.

#include <QString>

#include "engine/table.h"
#include "forms/window_entry.h"

namespace voltrell::projects {

// Puts POPPJ in tag POPPJ order on the header of `project` when that is set, else on the
// first header (past the end when there is none or `project` is not held).
void goToHeader(engine::Table& poppj, const QString& project);
// Whether POPPJ's current record is a header with a number.
bool hasProjectNumber(const engine::Table& poppj);

enum class SaveOutcome { Saved, NumberMissing, NumberExists };

// Save Database Details: a blank or already held number is refused with nothing written.
// Otherwise appends the header (a copy of the first visible record of the defaults table
// `whereami`/DEFAULTS/POPPJ.DBF when there is one, so its logo carries over; else blank),
// gives it the cleaned number and the title, leaves POPPJ on it, sets `project`, and adds
// the keys "0"/"BK" (FLAG = `backupwarning`) and "0"/"DT" ("UK") to POPPM where missing.
SaveOutcome saveNewHeader(common::RunState& state, engine::Table& poppj, engine::Table& poppm,
                          const QString& number, const QString& title);

}  // namespace voltrell::projects
