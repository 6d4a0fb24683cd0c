#pragma once
// The match predicate of the search and filter windows, the cleaner of folder names, and
// the text of a padded field without its trailing blanks.

#include <QChar>
#include <QString>
#include <QStringView>

namespace voltrell::common {

enum MatchOption { kStarts = 1, kEnds = 2, kContains = 3 };

// Letters compared without regard to case. An empty target matches every value. Starts:
// the value as stored (leading blanks included) begins with the target. Ends: the value
// without trailing blanks ends with it. Any other option: the value contains it.
bool WORKS_OUT(int option, QStringView target, QStringView value);

// Replaces blanks and . , \ / | > < by `replacement`; a text of nothing but the
// replacement character afterwards becomes as many blanks as the text was long.
QString DOS_FILE(QStringView text, QChar replacement = u'_');

// The text without the blanks at its end.
QStringView withoutTrailingBlanks(QStringView text);

}  // namespace voltrell::common
