/*
 * Pins the date arithmetic for due dates and for week and month boundaries. ADDMONTHS is fed from
 * two tables, one for periods counted in calendar months and one for periods counted in average
 * months. The boundary functions share one table whose rows carry a pointer to the function under
 * test. The last test installs a fixed clock to check the calls that take no date.
 */
#include "common/month_arithmetic.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "case_name.h"
#include "common/clock.h"
#include "common/test_support.h"

namespace voltrell::common {
namespace {

using testing::ymd;

struct AddMonthsCase {
  Date from;
  int months;
  Date expected;
};

// Serves two tables, told apart by their instantiation prefixes. In the average table the days are
// months * 365 / 12, rounded: 18 months are 547.5 days and give 548, 5 months are 152.08 and give
// 152, and 999 months are 30386.25 and give 30386. Nine, 15, 18 and 21 months belong there too,
// although they are multiples of three.
class AddMonths : public ::testing::TestWithParam<AddMonthsCase> {};

TEST_P(AddMonths, GivesTheDueDate) {
  const AddMonthsCase c = GetParam();
  EXPECT_EQ(ADDMONTHS(c.from, c.months), c.expected)
      << c.from.dtos() << " + " << c.months << " gave " << ADDMONTHS(c.from, c.months).dtos();
}

// Periods of 0, 3, 6, 12, 24 and 36 months keep the day number, and a day the target month lacks
// runs on into the next month instead of stopping at its end. 31 August 2023 plus 6 would be 31
// February 2024; with 29 days in that month, two are left over, giving 2 March. A year later
// February has 28 days and the result is 3 March. An empty date stays empty by either way of
// counting, as 12 and 7 months show.
INSTANTIATE_TEST_SUITE_P(CalendarMonths, AddMonths,
                         ::testing::Values(AddMonthsCase{ymd(2024, 3, 15), 0, ymd(2024, 3, 15)},
                                           AddMonthsCase{ymd(2024, 1, 15), 12, ymd(2025, 1, 15)},
                                           AddMonthsCase{ymd(2024, 2, 29), 12, ymd(2025, 3, 1)},
                                           AddMonthsCase{ymd(2024, 2, 29), 24, ymd(2026, 3, 1)},
                                           AddMonthsCase{ymd(2023, 12, 31), 36, ymd(2026, 12, 31)},
                                           AddMonthsCase{ymd(2023, 8, 31), 6, ymd(2024, 3, 2)},
                                           AddMonthsCase{ymd(2024, 8, 31), 6, ymd(2025, 3, 3)},
                                           AddMonthsCase{ymd(2024, 3, 31), 6, ymd(2024, 10, 1)},
                                           AddMonthsCase{ymd(2024, 11, 30), 3, ymd(2025, 3, 2)},
                                           AddMonthsCase{ymd(2024, 12, 31), 3, ymd(2025, 3, 31)},
                                           AddMonthsCase{ymd(2024, 3, 31), 3, ymd(2024, 7, 1)},
                                           AddMonthsCase{Date(), 12, Date()},
                                           AddMonthsCase{Date(), 7, Date()}),
                         [](const auto& row) {
                           return caseName(row.index, row.param.from.dtos() + " plus " +
                                                          std::to_string(row.param.months));
                         });

// Average months of 365/12 days, the fraction rounded to the nearest day (half up).
INSTANTIATE_TEST_SUITE_P(
    AverageMonths, AddMonths,
    ::testing::Values(AddMonthsCase{ymd(2023, 1, 31), 1, ymd(2023, 3, 2)},
                      AddMonthsCase{ymd(2024, 1, 31), 1, ymd(2024, 3, 1)},
                      AddMonthsCase{ymd(2024, 1, 1), 2, ymd(2024, 1, 1).addDays(61)},
                      AddMonthsCase{ymd(2024, 1, 1), 4, ymd(2024, 1, 1).addDays(122)},
                      AddMonthsCase{ymd(2024, 1, 1), 5, ymd(2024, 1, 1).addDays(152)},
                      AddMonthsCase{ymd(2024, 1, 1), 7, ymd(2024, 1, 1).addDays(213)},
                      AddMonthsCase{ymd(2024, 1, 1), 8, ymd(2024, 1, 1).addDays(243)},
                      AddMonthsCase{ymd(2024, 1, 1), 9, ymd(2024, 1, 1).addDays(274)},
                      AddMonthsCase{ymd(2024, 1, 1), 10, ymd(2024, 1, 1).addDays(304)},
                      AddMonthsCase{ymd(2024, 1, 1), 11, ymd(2024, 1, 1).addDays(335)},
                      AddMonthsCase{ymd(2024, 1, 1), 15, ymd(2024, 1, 1).addDays(456)},
                      AddMonthsCase{ymd(2024, 1, 1), 18, ymd(2024, 1, 1).addDays(548)},
                      AddMonthsCase{ymd(2024, 1, 1), 21, ymd(2024, 1, 1).addDays(639)},
                      AddMonthsCase{ymd(2024, 1, 1), 999, ymd(2024, 1, 1).addDays(30386)}),
    [](const auto& row) {
      return caseName(row.index,
                      row.param.from.dtos() + " plus " + std::to_string(row.param.months));
    });

// A negative period throws instead of counting backwards. The two values cover both ways of
// counting, since 1 goes by average months and 12 by the calendar.
TEST(AddMonths, RefusesANegativePeriod) {
  EXPECT_THROW(ADDMONTHS(ymd(2024, 1, 1), -1), std::invalid_argument);
  EXPECT_THROW(ADDMONTHS(ymd(2024, 1, 1), -12), std::invalid_argument);
}

struct DayCase {
  // A function pointer carries no default argument, so each row has to supply its date. The name
  // travels beside it because a pointer cannot print what it points to.
  Date (*operation)(Date);
  const char* name;
  Date from;
  Date expected;
};

class WeekAndMonth : public ::testing::TestWithParam<DayCase> {};

TEST_P(WeekAndMonth, GivesTheBoundary) {
  const DayCase c = GetParam();
  EXPECT_EQ(c.operation(c.from), c.expected) << c.name << "(" << c.from.dtos() << ")";
}

// The names mislead, so go by the rows. PREV_MONDAY gives the Monday of the date's own week, a
// Monday giving itself; weeks run to Sunday, so the 17th still gives the 11th. LAST_MONDAY goes
// one week further back: 13 March gives the 4th. PREV_MONTH is the first day of the same month,
// and LAST_MONTH the first day of the month before. The rows with an empty date expect an empty
// date back.
INSTANTIATE_TEST_SUITE_P(
    Examples, WeekAndMonth,
    ::testing::Values(DayCase{PREV_MONDAY, "PREV_MONDAY", ymd(2024, 3, 13), ymd(2024, 3, 11)},
                      DayCase{PREV_MONDAY, "PREV_MONDAY", ymd(2024, 3, 11), ymd(2024, 3, 11)},
                      DayCase{PREV_MONDAY, "PREV_MONDAY", ymd(2024, 3, 16), ymd(2024, 3, 11)},
                      DayCase{PREV_MONDAY, "PREV_MONDAY", ymd(2024, 3, 17), ymd(2024, 3, 11)},
                      DayCase{PREV_MONDAY, "PREV_MONDAY", ymd(2023, 12, 31), ymd(2023, 12, 25)},
                      DayCase{PREV_MONDAY, "PREV_MONDAY", Date(), Date()},
                      DayCase{LAST_MONDAY, "LAST_MONDAY", ymd(2024, 3, 13), ymd(2024, 3, 4)},
                      DayCase{LAST_MONDAY, "LAST_MONDAY", ymd(2024, 3, 11), ymd(2024, 3, 4)},
                      DayCase{LAST_MONDAY, "LAST_MONDAY", ymd(2024, 3, 17), ymd(2024, 3, 4)},
                      DayCase{LAST_MONDAY, "LAST_MONDAY", ymd(2024, 1, 1), ymd(2023, 12, 25)},
                      DayCase{PREV_MONTH, "PREV_MONTH", ymd(2024, 3, 13), ymd(2024, 3, 1)},
                      DayCase{PREV_MONTH, "PREV_MONTH", ymd(2024, 3, 1), ymd(2024, 3, 1)},
                      DayCase{NEXT_MONTH, "NEXT_MONTH", ymd(2024, 12, 15), ymd(2025, 1, 1)},
                      DayCase{NEXT_MONTH, "NEXT_MONTH", ymd(2024, 1, 31), ymd(2024, 2, 1)},
                      DayCase{NEXT_MONTH, "NEXT_MONTH", ymd(2024, 2, 29), ymd(2024, 3, 1)},
                      DayCase{LAST_MONTH, "LAST_MONTH", ymd(2025, 1, 15), ymd(2024, 12, 1)},
                      DayCase{LAST_MONTH, "LAST_MONTH", ymd(2024, 3, 31), ymd(2024, 2, 1)},
                      DayCase{FIRST_DAY, "FIRST_DAY", ymd(2024, 3, 15), ymd(2024, 3, 1)},
                      DayCase{FIRST_DAY, "FIRST_DAY", Date(), Date()}),
    [](const auto& row) {
      return caseName(row.index, std::string(row.param.name) + " " + row.param.from.dtos());
    });

TEST(WeekAndMonth, WithoutADateTheyUseTheClocksToday) {
  // 13 March 2024 is a Wednesday, chosen so that the Monday of its own week, the 11th, differs
  // from the expected 4th.
  const ManualClock wednesday(ymd(2024, 3, 13), 0);
  // Declared after the clock it installs, and so destroyed before it; the installed clock never
  // outlives its object.
  const ScopedClock installed(wednesday);
  EXPECT_EQ(LAST_MONDAY(), ymd(2024, 3, 4));
  EXPECT_EQ(PREV_MONTH(), ymd(2024, 3, 1));
  // Month functions answer with a first day, so the 13 in today's date must not appear in the
  // result.
  EXPECT_EQ(NEXT_MONTH(), ymd(2024, 4, 1));
  EXPECT_EQ(LAST_MONTH(), ymd(2024, 2, 1));
}

}  // namespace
}  // namespace voltrell::common
