/*
 * Converts comments between plain text and their escaped stored form. ENCODETEXT passes its input
 * through MEMOTRIM, which decodes it with UNCODETEXT, wraps it and drops trailing blank lines, and
 * only then puts the tokens in. Decoding first is what lets already escaped text be encoded again
 * without doubling its escapes.
 */
#include "common/memo_text.h"

#include <QStringList>

#include "common/text_lines.h"

namespace voltrell::common {

namespace {

struct Token {
  QChar character;
  QLatin1String upper;
  QLatin1String lower;
};

constexpr Token kTokens[] = {
    {u'\r', QLatin1String("%/C%"), QLatin1String("%/c%")},
    {u'\n', QLatin1String("%/N%"), QLatin1String("%/n%")},
    {u'\'', QLatin1String("%/L%"), QLatin1String("%/l%")},
    {u'"', QLatin1String("%/Q%"), QLatin1String("%/q%")},
};

// Only spaces count as blank, so a line holding a tab is kept; an empty line is blank.
bool isBlankLine(QStringView line) {
  for (const QChar c : line) {
    if (c != u' ') return false;
  }
  return true;
}

// Breaks one line (no line breaks in it) into pieces of at most kMemoLineWidth characters,
// after the last blank that fits; the blank stays at the end of its piece.
void appendWrapped(QStringView line, QStringList& out) {
  while (line.size() > kMemoLineWidth) {
    // With the last fitting blank at index 270, cut is 271 and a 300-character line splits into
    // 271 and 29.
    qsizetype cut = line.left(kMemoLineWidth).lastIndexOf(u' ') + 1;
    // No blank fits, so the word is cut at the full width; a cut of 0 would leave the line
    // unchanged and the loop endless.
    if (cut == 0) cut = kMemoLineWidth;
    out.append(line.left(cut).toString());
    line = line.mid(cut);
  }
  out.append(line.toString());
}

QStringList memoLines(QStringView text) {
  QStringList lines;
  for (const QStringView line : splitAtLineBreaks(text)) appendWrapped(line, lines);
  return lines;
}

}  // namespace

QString UNCODETEXT(QStringView stored) {
  QString text = stored.toString();
  for (const Token& token : kTokens) text.replace(token.upper, QString(token.character));
  for (const Token& token : kTokens) text.replace(token.lower, QString(token.character));
  return text;
}

QString MEMOTRIM(QStringView text) {
  const QStringList lines = memoLines(UNCODETEXT(text));
  qsizetype kept = lines.size();
  while (kept > 0 && isBlankLine(lines[kept - 1])) --kept;
  QString result;
  // Wrapped pieces get CR LF like real lines, so a wrap becomes a lasting line break in the stored
  // comment. Blank lines between kept lines stay.
  for (qsizetype i = 0; i < kept; ++i) result += lines[i] + QStringLiteral("\r\n");
  return result;
}

QString ENCODETEXT(QStringView text) {
  QString stored = MEMOTRIM(text);
  // No token contains a character that another entry replaces, so the order of the table does not
  // matter here.
  for (const Token& token : kTokens) stored.replace(token.character, token.upper);
  return stored;
}

}  // namespace voltrell::common
