/*
 * Turns typed text into a project number of fixed width and derives the number to propose from the
 * data folder's path.
 */
#include "projects/project/project_number.h"

#include "common/path_helpers.h"
#include "common/text_match.h"

namespace voltrell::projects {

QString cleanProjectNumber(QStringView typed) {
  QString number = common::withoutTrailingBlanks(typed).toString();
  for (QChar& character : number) {
    // Runs before the filling below, so the filling blanks stay blanks: "A/B 1" gives "A_B_1" and
    // five blanks.
    if (QStringView(u" &/\\+.").contains(character)) character = QLatin1Char('_');
  }
  return number.left(kProjectNumberWidth).leftJustified(kProjectNumberWidth, QLatin1Char(' '));
}

QString proposedProjectNumber(QStringView datalocation) {
  QString name = datalocation.mid(common::MYPATHABOVE(datalocation).size()).toString();
  if (name.endsWith(common::pathSeparator())) name.chop(1);
  return name;
}

}  // namespace voltrell::projects
