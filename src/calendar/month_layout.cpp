/*
 * Maps days to grid cells and steps dates by counting whole months.
 */
#include "calendar/month_layout.h"

#include "common/month_arithmetic.h"

namespace voltrell::calendar {

int cellOfDay(engine::Date date, int day) {
  // With the 1st on a Saturday (7), day 30 gives 7 + 30 - 1 = 36, which wraps to cell 1.
  const int cell = common::FIRST_DAY(date).dayOfWeek() + day - 1;
  return cell > kCells ? cell - kCells : cell;
}

std::array<int, kCells> monthCells(engine::Date date) {
  std::array<int, kCells> cells{};
  const int days = engine::Date::daysInMonth(date.year(), date.month());
  for (int day = 1; day <= days; ++day) cells[cellOfDay(date, day) - 1] = day;
  return cells;
}

engine::Date stepMonths(engine::Date date, int months) {
  if (date.isEmpty()) return date;
  // Months count from zero here: January 2024 less one is 24287, giving year 2023 and remainder
  // 11, so December.
  const int index = date.year() * 12 + date.month() - 1 + months;
  const int year = index / 12;
  const int month = index % 12 + 1;
  if (year < 1 || year > 9999) return date;  // no date lies beyond the engine's years
  int day = date.day();
  while (day > engine::Date::daysInMonth(year, month)) --day;
  // The lowered day makes this a real date, so the dereference holds.
  return *engine::Date::fromYmd(year, month, day);
}

engine::Date stepYears(engine::Date date, int years) { return stepMonths(date, years * 12); }

}  // namespace voltrell::calendar
