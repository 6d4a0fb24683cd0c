/*
 * Checks Date against known values: its empty state, its conversions to and from julian day
 * numbers and eight-character text, and its refusal of days that do not exist. The makers return
 * an optional, so a refused date shows as an empty result and not as an exception.
 */
#include "engine/date.h"

#include <gtest/gtest.h>

#include "case_name.h"

namespace voltrell::engine {
namespace {

TEST(Date, EmptyDateIsBelowEveryDateAndStoresAsBlanks) {
  const Date empty;
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_LT(empty, *Date::fromYmd(1, 1, 1));
  EXPECT_EQ(empty.dtos(), "        ");
  EXPECT_EQ(empty.addDays(5), empty);
  // Blanks and zeros both parse successfully to the empty date; a refused text would give no value
  // and compare unequal.
  EXPECT_EQ(Date::fromDtos("        "), empty);
  EXPECT_EQ(Date::fromDtos("00000000"), empty);
}

struct JulianCase {
  int year, month, day;
  std::int64_t jdn;
  int dayOfWeek;  // 1 = Sunday
};

class DateJulian : public ::testing::TestWithParam<JulianCase> {};

TEST_P(DateJulian, ConvertsBothWays) {
  const JulianCase c = GetParam();
  const Date d = *Date::fromYmd(c.year, c.month, c.day);
  EXPECT_EQ(d.julianDay(), c.jdn);
  EXPECT_EQ(Date::fromJulianDay(c.jdn), d);
  EXPECT_EQ(d.year(), c.year);
  EXPECT_EQ(d.month(), c.month);
  EXPECT_EQ(d.day(), c.day);
  // The weekday follows from the day number as (jdn + 1) % 7 + 1: 2451545 gives 6 + 1 = 7, a
  // Saturday.
  EXPECT_EQ(d.dayOfWeek(), c.dayOfWeek);
  EXPECT_EQ(Date::fromDtos(d.dtos()), d);
}

INSTANTIATE_TEST_SUITE_P(
    Known, DateJulian,
    ::testing::Values(JulianCase{2000, 1, 1, 2451545, 7}, JulianCase{2024, 3, 15, 2460385, 6},
                      JulianCase{1, 1, 1, 1721426, 2}, JulianCase{1900, 2, 28, 2415079, 4},
                      JulianCase{2000, 2, 29, 2451604, 3}, JulianCase{2024, 2, 29, 2460370, 5},
                      JulianCase{9999, 12, 31, 5373484, 6}),
    [](const auto& row) {
      return caseName(row.index, std::to_string(row.param.year) + "-" +
                                     std::to_string(row.param.month) + "-" +
                                     std::to_string(row.param.day));
    });

TEST(Date, RejectsImpossibleDates) {
  // The first row spells out std::tuple so that the list's element type can be deduced. 1900 and
  // 2100 divide by 100 but not by 400, so neither has a 29 February.
  for (auto [y, m, d] : {std::tuple{2023, 2, 29},
                         {1900, 2, 29},
                         {2100, 2, 29},
                         {2024, 13, 1},
                         {2024, 4, 31},
                         {0, 1, 1},
                         {2024, 0, 10},
                         {2024, 1, 0}}) {
    EXPECT_FALSE(Date::fromYmd(y, m, d).has_value()) << y << "-" << m << "-" << d;
  }
  for (const char* text : {"2024131", "2024-3-1", "2024023A", "20230229", "        1"}) {
    EXPECT_FALSE(Date::fromDtos(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace voltrell::engine
