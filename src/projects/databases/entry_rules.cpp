#include "projects/databases/entry_rules.h"

#include "common/path_helpers.h"
#include "common/text_match.h"

namespace voltrell::projects {
namespace {

QStringView withoutTrailingBlanks(QStringView text) {
  while (text.endsWith(u' ')) text.chop(1);
  return text;
}

}  // namespace

QString closedDataPath(QStringView typed) {
  const QStringView path = withoutTrailingBlanks(typed);
  if (path.isEmpty() || path.endsWith(u':')) return path.toString();
  return common::withClosingSeparator(path);
}

bool isFloppyPath(QStringView path) {
  const QString drive = path.trimmed().left(2).toString().toUpper();
  return drive == u"A:" || drive == u"B:";
}

QString pathForAbbreviation(const QString& base, QStringView abbreviation) {
  const QString folder = common::DOS_FILE(withoutTrailingBlanks(abbreviation));
  const QStringView name = withoutTrailingBlanks(folder);
  if (name.isEmpty()) return base;
  return base + name.toString() + common::pathSeparator();
}

}  // namespace voltrell::projects
