#pragma once
// Deleting the register's current appliance (POPASSET standing on it). An appliance with a
// test in POPEVENT is refused and nothing changes; otherwise its record is deleted and the
// appliance before it in the table's order becomes current, or the first when it was first.

#include "engine/table.h"

namespace voltrell::registers {

enum class DeleteOutcome { Deleted, TestsExist, NothingCurrent };

DeleteOutcome deleteCurrentAsset(engine::Table& assets, engine::Table& events);

}  // namespace voltrell::registers
