#pragma once
// The stored form of comment memos. Carriage return, line feed, apostrophe and double quote
// are stored as the tokens "%/C%", "%/N%", "%/L%" and "%/Q%" (read back in upper or lower
// case); a stored non-empty comment ends with "%/C%%/N%".

#include <QString>
#include <QStringView>

namespace voltrell::common {

constexpr int kMemoLineWidth = 280;

// The escaped form of `text` (plain or already escaped) after MEMOTRIM.
QString ENCODETEXT(QStringView text);
// The plain text of a stored comment.
QString UNCODETEXT(QStringView stored);
// The decoded text split into memo lines (at line breaks, and at blanks so that no line is
// longer than kMemoLineWidth; a longer word is cut), without the trailing blank lines, each
// kept line followed by CR LF. Empty when no line holds a non-blank character.
QString MEMOTRIM(QStringView text);

}  // namespace voltrell::common
