// The calendar's procedures: the month grid with the sixth-row wrap, month and year steps that
// lower the day, and the day classes in their order.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "calendar/day_class.h"
#include "calendar/month_layout.h"
#include "case_name.h"

namespace voltrell::calendar {
namespace {

engine::Date ymd(int y, int m, int d) { return *engine::Date::fromYmd(y, m, d); }

struct GridCase {
  std::string name;
  engine::Date month;
  std::array<int, 7> topRow;     // days in D1..D7, 0 hidden
  std::array<int, 7> bottomRow;  // days in D29..D35
};

class MonthGrid : public ::testing::TestWithParam<GridCase> {};

TEST_P(MonthGrid, PlacesEachDayUnderItsWeekday) {
  const GridCase& c = GetParam();
  const std::array<int, kCells> cells = monthCells(c.month);
  EXPECT_EQ(
      (std::array<int, 7>{cells[0], cells[1], cells[2], cells[3], cells[4], cells[5], cells[6]}),
      c.topRow);
  EXPECT_EQ((std::array<int, 7>{cells[28], cells[29], cells[30], cells[31], cells[32], cells[33],
                                cells[34]}),
            c.bottomRow);
  // Every day of the month is shown once, on its own weekday's column.
  std::vector<int> seen(32, 0);
  for (int index = 0; index < kCells; ++index) {
    const int day = cells[index];
    if (day == 0) continue;
    ++seen[day];
    const engine::Date date = ymd(c.month.year(), c.month.month(), day);
    EXPECT_EQ(index % 7 + 1, date.dayOfWeek()) << "day " << day;
    EXPECT_EQ(cellOfDay(c.month, day), index + 1);
  }
  const int days = engine::Date::daysInMonth(c.month.year(), c.month.month());
  for (int day = 1; day <= 31; ++day) EXPECT_EQ(seen[day], day <= days ? 1 : 0) << "day " << day;
}

INSTANTIATE_TEST_SUITE_P(
    Months, MonthGrid,
    ::testing::Values(
        // 31 days from a Saturday: 30 and 31 wrap into the Sunday and Monday of the top row.
        GridCase{
            "March2025", ymd(2025, 3, 15), {30, 31, 0, 0, 0, 0, 1}, {23, 24, 25, 26, 27, 28, 29}},
        // 30 days from a Saturday: 30 wraps into D1.
        GridCase{"June2024", ymd(2024, 6, 1), {30, 0, 0, 0, 0, 0, 1}, {23, 24, 25, 26, 27, 28, 29}},
        // 28 days from a Sunday: four full rows, the fifth hidden.
        GridCase{"February2026", ymd(2026, 2, 28), {1, 2, 3, 4, 5, 6, 7}, {0, 0, 0, 0, 0, 0, 0}},
        // 31 days from a Friday: only 31 wraps.
        GridCase{"May2026", ymd(2026, 5, 9), {31, 0, 0, 0, 0, 1, 2}, {24, 25, 26, 27, 28, 29, 30}},
        GridCase{
            "February2024", ymd(2024, 2, 29), {0, 0, 0, 0, 1, 2, 3}, {25, 26, 27, 28, 29, 0, 0}}),
    [](const auto& row) { return caseName(row.index, row.param.name); });

TEST(DateSteps, KeepTheDayOrLowerItToTheTargetMonthsLast) {
  struct Step {
    engine::Date from;
    int months;
    int years;
    engine::Date to;
  };
  const std::vector<Step> steps = {
      {ymd(2023, 1, 31), 1, 0, ymd(2023, 2, 28)},   {ymd(2024, 1, 31), 1, 0, ymd(2024, 2, 29)},
      {ymd(2024, 3, 31), -1, 0, ymd(2024, 2, 29)},  {ymd(2024, 12, 15), 1, 0, ymd(2025, 1, 15)},
      {ymd(2025, 1, 15), -1, 0, ymd(2024, 12, 15)}, {ymd(2024, 5, 31), 1, 0, ymd(2024, 6, 30)},
      {ymd(2024, 2, 29), 0, -1, ymd(2023, 2, 28)},  {ymd(2024, 2, 29), 0, 1, ymd(2025, 2, 28)},
      {ymd(2024, 3, 15), 0, 1, ymd(2025, 3, 15)},
  };
  for (const Step& step : steps) {
    const engine::Date to =
        step.months != 0 ? stepMonths(step.from, step.months) : stepYears(step.from, step.years);
    EXPECT_EQ(to, step.to) << step.from.dtos() << " by " << step.months << " months, " << step.years
                           << " years";
  }
  EXPECT_TRUE(stepMonths(engine::Date(), 1).isEmpty());
}

TEST(DayClasses, ColourInOrderAndHolidaysAndDaysOffCannotBeChosen) {
  struct Case {
    const char* name;
    engine::Date date;
    engine::Date today;
    bool holiday;
    DayColour colour;
    bool choosable;
  };
  const engine::Date saturday = ymd(2024, 3, 16);
  const engine::Date wednesday = ymd(2024, 3, 13);
  const std::vector<Case> cases = {
      {"working day", wednesday, saturday, false, DayColour::Black, true},
      {"today on a working day", wednesday, wednesday, false, DayColour::Green, true},
      {"today on a non-working weekday", saturday, saturday, false, DayColour::Blue, false},
      {"non-working weekday", saturday, wednesday, false, DayColour::Blue, false},
      {"today as a holiday", wednesday, wednesday, true, DayColour::Red, false},
      {"holiday on a non-working weekday", saturday, wednesday, true, DayColour::Red, false},
  };
  for (const Case& c : cases) {
    const DayClass day = classifyDay(c.date, c.today, u"SAT,SUN,", c.holiday);
    EXPECT_EQ(day.colour, c.colour) << c.name;
    EXPECT_EQ(day.choosable, c.choosable) << c.name;
  }
}

}  // namespace
}  // namespace voltrell::calendar
