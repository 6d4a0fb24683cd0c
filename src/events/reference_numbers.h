#pragma once
// Register reference numbers: ten characters, right-aligned. GETNEXTREFNO proposes one more
// than the greatest held by an appliance ("      0001" when there is none); past 9999 the
// numbers go on right-aligned ("     10000").

#include <QString>

namespace voltrell::engine {
class Table;
}

namespace voltrell::events {

inline constexpr int kReferenceWidth = 10;

// From the appliance with the greatest key REFNO + CODE (tag POPASS4, deleted appliances not
// counted): the number its REFNO begins with, plus one; "      0001" when that REFNO is blank
// or there is no appliance. The table's order and record are left as they were.
QString GETNEXTREFNO(engine::Table& assets);

// A typed reference without its outer blanks, right-aligned in ten characters.
QString alignedReference(const QString& typed);

}  // namespace voltrell::events
