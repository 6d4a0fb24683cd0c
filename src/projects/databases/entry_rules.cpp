/*
 * Derives answers from typed path text alone, without looking at the disk.
 */
#include "projects/databases/entry_rules.h"

#include "common/path_helpers.h"
#include "common/text_match.h"

namespace voltrell::projects {

bool isFloppyPath(QStringView path) {
  // Blanks and case do not matter: " b:\data" is cut to "b:" and compared as "B:".
  const QString drive = path.trimmed().left(2).toString().toUpper();
  return drive == u"A:" || drive == u"B:";
}

QString pathForAbbreviation(const QString& base, QStringView abbreviation) {
  const QString folder = common::DOS_FILE(common::withoutTrailingBlanks(abbreviation));
  const QStringView name = common::withoutTrailingBlanks(folder);
  // Without this test an empty name would add a second separator to base.
  if (name.isEmpty()) return base;
  return base + name.toString() + common::pathSeparator();
}

}  // namespace voltrell::projects
