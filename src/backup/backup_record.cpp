/*
 * Stores the date of the last backup as text in the project's parameter table and turns it into
 * the reminder's wording. The stored text goes into the sentence as it stands, without being
 * parsed back into a date.
 */
#include "backup/backup_record.h"

#include "common/date_text.h"
#include "store/parameter_keys.h"

namespace voltrell::backup {

void recordBackupDate(engine::Table& poppm, engine::Date date) {
  if (!store::hasParameterKey(poppm, store::kBackup)) return;
  store::SETDESCBYREF(poppm, store::kBackup, common::formatDate(date).toStdString());
}

QString lastBackupText(engine::Table& poppm) {
  return QString::fromLatin1(store::GETDESCBYREF(poppm, store::kBackup)).trimmed();
}

QString reminderText(const QString& lastBackup, const QString& crlf) {
  QString text = QStringLiteral("This project has not been backed up");
  // Without a date the sentence closes straight after "backed up", so no "since" is left hanging.
  if (!lastBackup.isEmpty()) text += QStringLiteral(" since ") + lastBackup;
  return text + QStringLiteral(".") + crlf + crlf +
         QStringLiteral("You should back it up as soon as possible.") + crlf + crlf +
         QStringLiteral(
             "The back-up and restore features can be selected from the utilities "
             "menu.") +
         crlf;
}

}  // namespace voltrell::backup
