/*
 * Checks the weekday by text search first and asks the holiday test only about days that pass.
 */
#include "common/working_days.h"

#include <QString>

namespace voltrell::common {

QStringView dayAbbreviation(engine::Date date) {
  static const QString kNames[] = {
      QStringLiteral("SUN"), QStringLiteral("MON"), QStringLiteral("TUE"), QStringLiteral("WED"),
      QStringLiteral("THU"), QStringLiteral("FRI"), QStringLiteral("SAT")};
  // Sunday is day 1, so day 2 gives "MON"; callers keep empty dates out, as isNonWorkingWeekday()
  // does.
  return kNames[date.dayOfWeek() - 1];
}

bool isNonWorkingWeekday(engine::Date date, QStringView nonWorkingDays) {
  return !date.isEmpty() && nonWorkingDays.contains(dayAbbreviation(date));
}

bool isWorkingDay(engine::Date date, QStringView nonWorkingDays, const HolidayTest& isHoliday) {
  return !isNonWorkingWeekday(date, nonWorkingDays) && !isHoliday(date);
}

}  // namespace voltrell::common
