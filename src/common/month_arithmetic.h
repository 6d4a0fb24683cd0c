#pragma once
// Month and week boundaries and the retest-period arithmetic. Pure functions of their
// arguments; the overloads without a date use today's date of the clock in force. The empty
// date gives the empty date throughout.

#include "engine/date.h"

namespace voltrell::common {

using engine::Date;

Date FIRST_DAY(Date date);  // first day of the date's month
// The date `months` months later: whole years, 6 and 3 months move by calendar months
// (a day the target month lacks runs on into the next month); other periods by 365/12 days
// per month. Throws std::invalid_argument for a negative number of months.
Date ADDMONTHS(Date date, int months);
Date PREV_MONDAY(Date date);  // the Monday on or before the date
Date LAST_MONDAY(Date date);  // the Monday seven days before PREV_MONDAY(date)
Date LAST_MONDAY();
Date PREV_MONTH(Date date);  // first day of the date's own month
Date PREV_MONTH();
Date NEXT_MONTH(Date date);  // first day of the month after
Date NEXT_MONTH();
Date LAST_MONTH(Date date);  // first day of the month before
Date LAST_MONTH();

}  // namespace voltrell::common
