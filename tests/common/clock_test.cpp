/*
 * Checks where the program's day and time come from and how double clicks are told from them.
 * clock() follows VOLTRELL_TODAY and VOLTRELL_TENTHS when they are well formed, and gives way to a
 * ManualClock while a ScopedClock lives. DBLCLICK reads the same clock and writes each click's
 * time back into lastclickt, so each click is judged against the one before.
 */
#include "common/clock.h"

#include <gtest/gtest.h>

#include <QDate>

#include "common/double_click.h"
#include "common/test_support.h"

namespace voltrell::common {
namespace {

using testing::EnvironmentVariable;
using testing::ymd;

TEST(SystemClock, HonoursTheFixedDayAndTime) {
  const EnvironmentVariable today("VOLTRELL_TODAY", "2024-03-13");
  const EnvironmentVariable tenths("VOLTRELL_TENTHS", "432005");
  EXPECT_EQ(clock().today(), ymd(2024, 3, 13));
  EXPECT_EQ(clock().tenthsSinceMidnight(), 432005);
}

TEST(SystemClock, IgnoresMalformedSettings) {
  const QDate real = QDate::currentDate();
  for (const char* bad : {"2024-02-30", "13/03/2024", "2024-3-13", ""}) {
    const EnvironmentVariable today("VOLTRELL_TODAY", bad);
    EXPECT_EQ(clock().today(), ymd(real.year(), real.month(), real.day())) << bad;
  }
  // A day has 24 * 60 * 60 * 10 = 864000 tenths, so 863999 is the last valid value. The real time
  // is unknown here, so only its range is checked.
  for (const char* bad : {"-1", "864000", "ten"}) {
    const EnvironmentVariable tenths("VOLTRELL_TENTHS", bad);
    const int now = clock().tenthsSinceMidnight();
    EXPECT_GE(now, 0) << bad;
    EXPECT_LT(now, 864000) << bad;
  }
}

TEST(ScopedClock, ReplacesTheClockForItsLifetime) {
  const ManualClock manual(ymd(1999, 12, 31), 7);
  {
    const ScopedClock installed(manual);
    EXPECT_EQ(clock().today(), ymd(1999, 12, 31));
    EXPECT_EQ(clock().tenthsSinceMidnight(), 7);
  }
  const EnvironmentVariable today("VOLTRELL_TODAY", "2024-03-13");
  EXPECT_EQ(clock().today(), ymd(2024, 3, 13));
}

struct ClickCase {
  int time;
  bool doubleClick;
};

TEST(DoubleClick, IsAClickWithinFourTenthsOfThePrevious) {
  ManualClock manual(ymd(2024, 3, 13), 0);
  const ScopedClock installed(manual);
  int lastclickt = 1000;
  // The order matters. 2009 is 5 tenths after 2004 and fails, yet 2013 pairs with 2009. From
  // 863998 to 2 is 4 tenths across midnight.
  const ClickCase clicks[] = {{2000, false}, {2004, true},    {2009, false},   {2013, true},
                              {2013, true},  {2018, false},   {863998, false}, {2, true},
                              {500, false},  {863000, false}, {10, false}};
  for (const ClickCase& click : clicks) {
    manual.setTenths(click.time);
    EXPECT_EQ(DBLCLICK(lastclickt), click.doubleClick) << "at " << click.time;
    EXPECT_EQ(lastclickt, click.time);
  }
}

}  // namespace
}  // namespace voltrell::common
