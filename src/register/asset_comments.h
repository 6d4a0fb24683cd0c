#pragma once
// The comments of the register's current appliance as its comments box shows and saves them.
// The box holds the plain text (UNCODETEXT); leaving it writes the escaped form (ENCODETEXT)
// whether or not it was changed. When nothing was typed and another workstation changed the
// stored comments since the box was filled, the stored text is kept.

#include <QString>

#include "engine/table.h"

namespace voltrell::registers {

// The stored (escaped) comments of the current appliance; "" at the end of the table.
QString storedComments(const engine::Table& assets);

// Writes the box's text to the current appliance. `shownFrom` is the stored text the box was
// filled from, `typed` whether the user changed the box. Returns whether it wrote.
bool saveComments(engine::Table& assets, const QString& boxText, const QString& shownFrom,
                  bool typed);

}  // namespace voltrell::registers
