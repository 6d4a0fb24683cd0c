#pragma once
// Find-as-you-type of the register: the first appliance, in the table's current order, whose
// sort key begins with the typed text stripped of leading and trailing blanks. In reference
// order the text matches a reference as it reads, without its leading blanks ("0001" finds
// "      0001"). Found: that appliance is current and true is returned; otherwise the table
// stays where it stood.

#include <QString>

#include "engine/table.h"
#include "register/register_orders.h"

namespace voltrell::registers {

bool findAsset(engine::Table& assets, RegisterOrder order, const QString& typed);

}  // namespace voltrell::registers
