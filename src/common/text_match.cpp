/*
 * Compares and cleans field text, dropping trailing blanks only where the end of a value is
 * matched.
 */
#include "common/text_match.h"

namespace voltrell::common {

QStringView withoutTrailingBlanks(QStringView text) {
  while (text.endsWith(u' ')) text.chop(1);
  return text;
}

bool WORKS_OUT(int option, QStringView target, QStringView value) {
  if (target.isEmpty()) return true;
  switch (option) {
    case kStarts:
      return value.startsWith(target, Qt::CaseInsensitive);
    case kEnds:
      // Only the value is trimmed, so a target ending in a blank never matches here.
      return withoutTrailingBlanks(value).endsWith(target, Qt::CaseInsensitive);
    default:
      return value.contains(target, Qt::CaseInsensitive);
  }
}

QString DOS_FILE(QStringView text, QChar replacement) {
  static const QString kUnfit = QStringLiteral(" .,\\/|><");
  QString result = text.toString();
  bool onlyReplacement = true;
  for (QChar& c : result) {
    if (kUnfit.contains(c)) c = replacement;
    // Characters that already were the replacement count too: "_. " becomes "___" and is returned
    // as three blanks.
    onlyReplacement = onlyReplacement && c == replacement;
  }
  if (onlyReplacement) return QString(text.size(), u' ');
  return result;
}

}  // namespace voltrell::common
