#pragma once
// Marking and unmarking holidays in POPHOL (open shared, with its tag POPHOL on DTOS(HDATE)).
// The search and the write happen while this workstation holds the table's append lock, and
// every toggle takes it, so two workstations toggling at the same moment take turns: no date
// is ever stored in two records and no free slot is filled twice. The table's order and
// record are left on POPHOL. Engine failures propagate (RecordInUse when the lock is held too
// long elsewhere).

#include "engine/date.h"

namespace voltrell::engine {
class Table;
}

namespace voltrell::calendar {

// A holiday stops being one: every record of the date is emptied and stays as a free slot.
// Any other date becomes one, in a free slot (a record with an empty HDATE) or in a new
// record. Returns whether the date is a holiday afterwards. `date` must not be empty.
bool TOGGLE(engine::Table& pophol, engine::Date date);

}  // namespace voltrell::calendar
