/*
 * Checks which dates count as working days, given a list of weekday names and a test for holidays.
 */
#include "common/working_days.h"

#include <gtest/gtest.h>

#include <set>

#include "common/test_support.h"

namespace voltrell::common {
namespace {

using engine::Date;
using testing::ymd;

TEST(NonWorkingWeekday, IsADayWhoseNameIsListed) {
  const Date saturday = ymd(2024, 3, 16);
  EXPECT_EQ(dayAbbreviation(saturday), QStringLiteral("SAT"));
  EXPECT_TRUE(isNonWorkingWeekday(saturday, u"SAT,SUN,"));
  // Blanks after the list do not disturb the match.
  EXPECT_TRUE(isNonWorkingWeekday(ymd(2024, 3, 17), u"SAT,SUN,                "));
  EXPECT_FALSE(isNonWorkingWeekday(ymd(2024, 3, 18), u"SAT,SUN,"));
  EXPECT_TRUE(isNonWorkingWeekday(ymd(2024, 3, 18), u"MON,SAT,SUN,"));
  // NONE contains no day's name, so it takes no weekday off; the next test uses it to make a
  // Saturday a working day.
  EXPECT_FALSE(isNonWorkingWeekday(saturday, u"NONE"));
  EXPECT_FALSE(isNonWorkingWeekday(saturday, u"sat,sun,")) << "names are upper case";
  EXPECT_FALSE(isNonWorkingWeekday(Date(), u"SAT,SUN,"));
}

TEST(WorkingDay, IsNeitherANonWorkingWeekdayNorAHoliday) {
  const std::set<Date> holidays{ymd(2024, 3, 18)};
  const HolidayTest isHoliday = [&](Date d) { return holidays.count(d) > 0; };
  EXPECT_FALSE(isWorkingDay(ymd(2024, 3, 16), u"SAT,SUN,", isHoliday));
  // 18 March 2024 is a Monday and not in the list, so the holiday set alone makes it a day off.
  EXPECT_FALSE(isWorkingDay(ymd(2024, 3, 18), u"SAT,SUN,", isHoliday));
  EXPECT_TRUE(isWorkingDay(ymd(2024, 3, 19), u"SAT,SUN,", isHoliday));
  EXPECT_TRUE(isWorkingDay(ymd(2024, 3, 16), u"NONE", isHoliday));
}

}  // namespace
}  // namespace voltrell::common
