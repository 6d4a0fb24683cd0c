#pragma once
// Splitting text into lines the way memo boxes and line-by-line file reading see them.

#include <QList>
#include <QStringView>

namespace voltrell::common {

// The lines of `text`: CR LF, a lone CR and a lone LF each end a line. The part after the
// last break is the last line (empty when the text ends with a break); an empty text is one
// empty line.
QList<QStringView> splitAtLineBreaks(QStringView text);

}  // namespace voltrell::common
