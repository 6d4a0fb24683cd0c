/*
 * Classifies one day by applying rules in rising priority, a later one overwriting an earlier.
 */
#include "calendar/day_class.h"

#include "common/working_days.h"

namespace voltrell::calendar {

DayClass classifyDay(engine::Date date, engine::Date today, QStringView nonWorkingDays,
                     bool holiday) {
  DayClass day;
  if (common::isNonWorkingWeekday(date, nonWorkingDays)) {
    day = {DayColour::Blue, false};
  } else if (date == today) {
    // Sets only the colour, so today stays choosable.
    day.colour = DayColour::Green;
  }
  if (holiday) day = {DayColour::Red, false};
  return day;
}

}  // namespace voltrell::calendar
