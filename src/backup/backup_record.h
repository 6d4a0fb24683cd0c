#pragma once
// What a project keeps of its backups in POPPM, key "0"/"BK": DESCRIP holds the date of the
// last successful backup as text in the date order in force, FLAG whether the reminder is on.

#include <QString>

#include "engine/date.h"
#include "engine/table.h"

namespace voltrell::backup {

// Stores `date` as the last backup date when the key exists; a missing key is left missing.
void recordBackupDate(engine::Table& poppm, engine::Date date);
// The stored last backup date, trimmed ("" when none).
QString lastBackupText(engine::Table& poppm);
// The reminder's text for that date.
QString reminderText(const QString& lastBackup, const QString& crlf);

}  // namespace voltrell::backup
