/*
 * Turns the argument words into optional settings, then copies the ones that were given into the
 * run state. Parsing touches no state, and applying leaves a field alone when its option is unset,
 * so a run without a switch keeps its start values. One parse sets at most one option, because the
 * switch is tested only at the start of the joined text.
 */
#include "shell/state/command_line.h"

#include "common/path_helpers.h"
#include "common/run_state.h"

namespace voltrell::shell {

namespace {

constexpr qsizetype kMaxWords = 9;

QString documentLocation(QString folder) {
  if (folder.startsWith(u'\'')) folder.remove(0, 1);
  if (folder.endsWith(u'\'')) folder.chop(1);
  return common::withClosingSeparator(folder);
}

QString fixedDays(const QString& days) {
  // Matched as a prefix and in upper case only: "-IUKSTD" gives "SAT,SUN," padded to 24
  // characters, while "-Iukstd" is kept as typed.
  if (days.startsWith(QStringLiteral("UKSTD"))) {
    return QStringLiteral("SAT,SUN,").leftJustified(24);
  }
  return days;
}

}  // namespace

CommandLine parseCommandLine(const QStringList& words) {
  const QString joined = words.mid(0, kMaxWords).join(u' ');
  // Blanks between the switch and its value are dropped, so that "-P /srv/regs" means the
  // same as "-P/srv/regs".
  qsizetype start = 2;
  while (start < joined.size() && joined[start] == u' ') ++start;
  const QString value = joined.mid(start);
  CommandLine result;
  if (joined.startsWith(QStringLiteral("-P"), Qt::CaseInsensitive)) {
    result.doclocation = documentLocation(value);
  } else if (joined.startsWith(QStringLiteral("-I"), Qt::CaseInsensitive)) {
    result.fixdays = fixedDays(value);
  }
  return result;
}

void applyCommandLine(const CommandLine& commandLine, common::RunState& state) {
  if (commandLine.doclocation) {
    state.doclocation = *commandLine.doclocation;
    state.docdefault = false;
  }
  if (commandLine.fixdays) {
    state.fixdays = *commandLine.fixdays;
    // A bare "-I" stores an empty fixdays but leaves the inhibitdays in force unchanged.
    if (!state.fixdays.isEmpty()) state.inhibitdays = state.fixdays;
  }
}

}  // namespace voltrell::shell
