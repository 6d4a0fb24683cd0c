#pragma once
// The project number as the project menu takes it: the number proposed for a new database
// (the name of its data folder) and the cleaning applied when the number box is left.

#include <QString>
#include <QStringView>

namespace voltrell::projects {

inline constexpr int kProjectNumberWidth = 10;
inline constexpr int kProjectTitleWidth = 80;

// Trailing blanks removed; each blank, "&", "/", "\", "+" and "." made "_"; then cut or
// filled with blanks to exactly 10 characters.
QString cleanProjectNumber(QStringView typed);

// The name of the data folder: `datalocation` after its parent folder, without the
// closing separator ("/data/SITE1/" gives "SITE1").
QString proposedProjectNumber(QStringView datalocation);

}  // namespace voltrell::projects
