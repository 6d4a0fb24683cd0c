#pragma once
// The orders the register lists its appliances in. A procedure that moves a table for a
// search takes a TablePlace first and puts it back.

#include "common/table_place.h"
#include "engine/table.h"

namespace voltrell::registers {

using common::TablePlace;

// The list's orders, by the tags of POPASSET.
enum class RegisterOrder { Description, SerialNumber, Reference };
const char* tagOf(RegisterOrder order);  // POPASS2, POPASS3, POPASS4

// Sets the table's order and keeps it on the record it stood on (at the end when none).
void setOrderKeepingRecord(engine::Table& table, const char* tag);

}  // namespace voltrell::registers
