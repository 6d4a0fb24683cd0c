#pragma once
// Holidays read from the register's POPHOL table: a date is a holiday when a record with
// that HDATE exists, found through the tag POPHOL on DTOS(HDATE).

#include "common/working_days.h"

namespace voltrell::engine {
class Table;
}

namespace voltrell::common {

// True when `pophol` (open, with the tag POPHOL on DTOS(HDATE)) holds a record of that
// date. The table's order and current record are as they were before the call.
bool isHoliday(engine::Table& pophol, engine::Date date);
// A HolidayTest over `pophol`, which must stay open while the test is used.
HolidayTest holidaysIn(engine::Table& pophol);

}  // namespace voltrell::common
