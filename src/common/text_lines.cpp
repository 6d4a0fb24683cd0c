/*
 * Makes one pass and returns views into the caller's text, which must outlive them.
 */
#include "common/text_lines.h"

namespace voltrell::common {

QList<QStringView> splitAtLineBreaks(QStringView text) {
  QList<QStringView> lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') continue;
    lines.append(text.mid(start, i - start));
    // Skipping the LF makes "a\r\nb" two lines, not three.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  lines.append(text.mid(start));
  return lines;
}

}  // namespace voltrell::common
