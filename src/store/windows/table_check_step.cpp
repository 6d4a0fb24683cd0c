/*
 * Acts on what checkTables() finds in a data folder. CHECK_TABLES deals with an unreadable table
 * first and stops there; otherwise it passes a non-empty list of damaged indexes to rebuild().
 * Failures leave through endWith(), which shows the reason before asking the program to end. With
 * no findings, nothing is shown.
 */
#include "store/windows/table_check_step.h"

#include <QStringList>

#include "common/run_state.h"
#include "forms/end_of_program.h"
#include "forms/long_work.h"
#include "forms/services/messages.h"
#include "store/data_folder.h"
#include "store/table_check.h"

namespace voltrell::store {

namespace {

void endWith(const QString& text, const QString& title) {
  forms::showMessage(text, title);
  forms::requestEnd();
}

void rebuild(common::RunState& state, DataFolder& folder, const std::vector<std::string>& tables) {
  QStringList lines;
  // One line for each table plus a closing line: two damaged indexes give three lines. The name is
  // joined straight to folder.path(), so the path has to end with its separator.
  for (const std::string& name : tables) {
    lines << QStringLiteral("The Index Of ") + folder.path() + QString::fromStdString(name) +
                 QStringLiteral(".DBF Is Damaged");
  }
  lines << QStringLiteral("It Will Be Rebuilt Now");
  forms::showMessage(lines.join(state.crlf), QStringLiteral("Damaged Index"));
  IndexRepairOutcome outcome = IndexRepairOutcome::Done;
  forms::runLongWork([&] { outcome = rebuildIndexes(folder, tables); });
  switch (outcome) {
    case IndexRepairOutcome::CannotLock:
      endWith(QStringLiteral("Unable to Lock System"), QStringLiteral("Error"));
      return;
    case IndexRepairOutcome::InUse:
      endWith(QStringLiteral("Cannot Rebuild the Index - the Project is in use by another User"),
              QStringLiteral("Problem"));
      return;
    case IndexRepairOutcome::Done:
      return;
  }
}

}  // namespace

void CHECK_TABLES(common::RunState& state, DataFolder& folder, QWidget* /*parent*/) {
  const TableCheck check = checkTables(folder);
  // Returning from this branch keeps rebuild() away from the folder, which the promise "Nothing
  // has been changed" relies on.
  if (check.unreadable) {
    endWith(QStringLiteral("Unable to Read ") + check.unreadable->file + state.crlf +
                check.unreadable->reason + state.crlf + state.crlf +
                QStringLiteral("Nothing has been changed. Restore the database from a backup,") +
                state.crlf + QStringLiteral("or contact support with the name of the file."),
            QStringLiteral("Damaged File"));
    return;
  }
  if (!check.damagedIndexes.empty()) rebuild(state, folder, check.damagedIndexes);
}

}  // namespace voltrell::store
