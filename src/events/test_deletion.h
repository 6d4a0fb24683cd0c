#pragma once
// Delete Test of the test list: the test of the working copy's current row is deleted from
// POPEVENT (found by ASSETNO and EDATE, tag POPEVNT1) and from the working copy, and the
// copy then stands on the next newer row, or on its first row when the deleted one was first.

#include "engine/table.h"

namespace voltrell::events {

// `copy` is TMPEVENT in its descending order; nothing happens when it stands on no row.
// Returns whether a row was deleted. POPEVENT's order and current record are kept.
bool deleteSelectedTest(engine::Table& events, engine::Table& copy);

}  // namespace voltrell::events
