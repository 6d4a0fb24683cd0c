#include "common/month_arithmetic.h"

#include <cmath>
#include <stdexcept>

#include "common/clock.h"

namespace voltrell::common {

namespace {

constexpr int kMonday = 2;                                // Date::dayOfWeek: 1 = Sunday
constexpr double kAverageMonthDays = 30.416666666666668;  // 365 / 12

// Moves to the month reached `stepDays` after the first of the date's month and keeps the
// day of the month; a day that month lacks runs on into the next month.
Date stepFromFirstOfMonth(Date date, int stepDays) {
  return FIRST_DAY(FIRST_DAY(date).addDays(stepDays)).addDays(date.day() - 1);
}

}  // namespace

Date FIRST_DAY(Date date) { return date.addDays(1 - date.day()); }

Date ADDMONTHS(Date date, int months) {
  if (months < 0) throw std::invalid_argument("ADDMONTHS: the number of months is negative");
  if (date.isEmpty()) return date;
  if (months % 12 == 0) {
    for (int year = 0; year < months / 12; ++year) date = stepFromFirstOfMonth(date, 370);
    return date;
  }
  if (months == 6) return stepFromFirstOfMonth(date, 190);
  if (months == 3) return stepFromFirstOfMonth(date, 95);
  // The fraction of a day is rounded to the nearest whole day (half a day rounds up), so
  // 2 months add 61 days and 18 months 548.
  return date.addDays(std::llround(months * kAverageMonthDays));
}

Date PREV_MONDAY(Date date) {
  if (date.isEmpty()) return date;
  return date.addDays(-((date.dayOfWeek() - kMonday + 7) % 7));
}

Date LAST_MONDAY(Date date) { return PREV_MONDAY(PREV_MONDAY(date).addDays(-1)); }
Date LAST_MONDAY() { return LAST_MONDAY(clock().today()); }

Date PREV_MONTH(Date date) { return FIRST_DAY(date); }
Date PREV_MONTH() { return PREV_MONTH(clock().today()); }

Date NEXT_MONTH(Date date) { return FIRST_DAY(PREV_MONTH(date).addDays(32)); }
Date NEXT_MONTH() { return NEXT_MONTH(clock().today()); }

Date LAST_MONTH(Date date) { return PREV_MONTH(PREV_MONTH(date).addDays(-1)); }
Date LAST_MONTH() { return LAST_MONTH(clock().today()); }

}  // namespace voltrell::common
