#pragma once
// The rules for the path and the abbreviation typed into the picker and the new-database
// window. Pure functions of the typed text.

#include <QString>
#include <QStringView>

namespace voltrell::projects {

// Whether the trimmed path names drive A: or B:, where no database may be made.
bool isFloppyPath(QStringView path);
// The data path of a new database: base + the abbreviation without trailing blanks made fit
// for a folder name by DOS_FILE + the separator, or base alone when that leaves no name.
QString pathForAbbreviation(const QString& base, QStringView abbreviation);

}  // namespace voltrell::projects
