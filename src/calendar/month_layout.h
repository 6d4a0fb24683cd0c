#pragma once
// The calendar's month grid and its steps: five rows of seven cells, Sunday first, numbered
// 1 to 35 row by row from the top left. A month that would need a sixth row puts its last
// days into the first cells of the top row, which such a month leaves empty. Steps by month
// or year keep the day, lowered to the last day of a target month that lacks it.

#include <array>

#include "engine/date.h"

namespace voltrell::calendar {

inline constexpr int kCells = 35;

// The cell (1 to 35) of day `day` of the month of `date` (not empty).
int cellOfDay(engine::Date date, int day);
// The day number in each cell of the month of `date` (index 0 is cell 1); 0 in a hidden cell.
std::array<int, kCells> monthCells(engine::Date date);
// The date `months` (or `years`) later, earlier when negative; the empty date stays empty.
engine::Date stepMonths(engine::Date date, int months);
engine::Date stepYears(engine::Date date, int years);

}  // namespace voltrell::calendar
