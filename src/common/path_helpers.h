#pragma once
// Path splitters over text. The platform's separator ("/" here) takes the place of the
// backslash of drive-letter systems; ":" keeps its meaning (it never occurs in a path
// without a drive, where the rules then simply do not fire).

#include <QChar>
#include <QString>
#include <QStringView>

namespace voltrell::common {

QChar pathSeparator();
// The path with the separator appended unless it already ends with one.
QString withClosingSeparator(QStringView path);
// A data path as typed or stored: without trailing blanks, and a non-empty one that does not
// end in ":" or the separator gets the separator.
QString closedDataPath(QStringView typed);

// Everything up to and including the last ":" or separator; "" when there is neither.
QString MYFULLPATH(QStringView path);
// As MYFULLPATH, ignoring the last character: the folder holding a file or a folder.
QString MYPATHABOVE(QStringView path);
// Up to and including the first ":"; the root folder when the path has no ":".
QString MYVOLNAME(QStringView path);
// Whether the volume MYVOLNAME gave is ready: here, whether that folder exists.
bool isDriveReady(QStringView volume);

}  // namespace voltrell::common
