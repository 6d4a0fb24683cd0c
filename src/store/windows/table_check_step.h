#pragma once
// The tables' check at each opening of a database, with its messages: a damaged index is
// announced and rebuilt, and the opening goes on; a table that cannot be read is named with
// what the user can do, and the program ends with nothing written.

#include "forms/window_entry.h"

namespace voltrell::store {

void CHECK_TABLES(common::RunState& state, DataFolder& folder, QWidget* parent);

}  // namespace voltrell::store
