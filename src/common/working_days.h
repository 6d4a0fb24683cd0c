#pragma once
// The working-day rule: a day is a working day when it falls on none of the non-working
// weekdays and is no holiday. Non-working weekdays are a text of upper-case three-letter
// English day names, such as "SAT,SUN,"; holidays are asked of a HolidayTest
// (holiday_table.h gives the one over the POPHOL table).

#include <QStringView>
#include <functional>

#include "engine/date.h"

namespace voltrell::common {

using HolidayTest = std::function<bool(engine::Date)>;

// "MON" ... "SUN" of a non-empty date.
QStringView dayAbbreviation(engine::Date date);
bool isNonWorkingWeekday(engine::Date date, QStringView nonWorkingDays);
bool isWorkingDay(engine::Date date, QStringView nonWorkingDays, const HolidayTest& isHoliday);

}  // namespace voltrell::common
