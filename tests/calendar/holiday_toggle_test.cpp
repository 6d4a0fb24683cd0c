// TOGGLE on POPHOL: a holiday's record is emptied and reused by the next date, a date stored
// twice is cleared at once, and two processes toggling at the same moment neither store one
// date twice nor fill one free slot with two dates.
#include "calendar/holiday_toggle.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "projects/project/project_test_support.h"
#include "store/data_folder.h"
#include "store/schema.h"
#include "support/child_process.h"

namespace voltrell::calendar {
namespace {

namespace f = store::fields;

engine::Date ymd(int y, int m, int d) { return *engine::Date::fromYmd(y, m, d); }

// How many records hold each date ("" for the free slots).
std::map<std::string, int> heldDates(engine::Table& pophol) {
  std::map<std::string, int> held;
  pophol.setOrder("");
  for (pophol.goTop(); !pophol.eof(); pophol.skip()) {
    const engine::Date date = pophol.date(f::HDATE);
    ++held[date.isEmpty() ? std::string() : date.dtos()];
  }
  return held;
}

class HolidayToggle : public ::testing::Test {
 protected:
  projects::testing::ProjectDatabase database;
  store::DataFolder folder{database.folder()};
  std::unique_ptr<engine::Table> pophol = folder.open(store::POPHOL);
};

TEST_F(HolidayToggle, UnmarkingLeavesAFreeSlotThatTheNextDateReuses) {
  const engine::Date christmas = ymd(2024, 12, 25);
  const engine::Date boxing = ymd(2024, 12, 26);
  EXPECT_TRUE(TOGGLE(*pophol, christmas));
  EXPECT_TRUE(TOGGLE(*pophol, boxing));
  EXPECT_EQ(heldDates(*pophol), (std::map<std::string, int>{{"20241225", 1}, {"20241226", 1}}));
  EXPECT_FALSE(TOGGLE(*pophol, christmas));
  EXPECT_EQ(heldDates(*pophol), (std::map<std::string, int>{{"", 1}, {"20241226", 1}}));
  EXPECT_TRUE(TOGGLE(*pophol, ymd(2025, 1, 1)));
  EXPECT_EQ(heldDates(*pophol), (std::map<std::string, int>{{"20241226", 1}, {"20250101", 1}}));
  EXPECT_EQ(pophol->recordCount(), 2u);
}

TEST_F(HolidayToggle, ADateHeldByTwoRecordsIsClearedByOneToggle) {
  const engine::Date day = ymd(2024, 5, 6);
  pophol->append({{f::HDATE, day}});
  pophol->append({{f::HDATE, day}});
  EXPECT_FALSE(TOGGLE(*pophol, day));
  EXPECT_EQ(heldDates(*pophol), (std::map<std::string, int>{{"", 2}}));
}

TEST_F(HolidayToggle, TwoProcessesTogglingAtOnceTakeTurns) {
  constexpr int kDates = 200;
  pophol.reset();
  const QString path = database.folder();
  const auto toggleEach = [&path](engine::Date first) {
    return engine::testing::forkChild([&path, first] {
      store::DataFolder data(path);
      auto table = data.open(store::POPHOL);
      for (int day = 0; day < kDates; ++day) TOGGLE(*table, first.addDays(day));
    });
  };
  // Both mark the same dates: each date is toggled twice, so none is left a holiday.
  const engine::Date shared = ymd(2024, 1, 1);
  pid_t a = toggleEach(shared);
  pid_t b = toggleEach(shared);
  ASSERT_EQ(engine::testing::waitChild(a), 0);
  ASSERT_EQ(engine::testing::waitChild(b), 0);
  pophol = folder.open(store::POPHOL);
  std::map<std::string, int> held = heldDates(*pophol);
  EXPECT_EQ(held.size(), 1u) << "dates left: " << held.size() - 1;
  const int freeSlots = held[""];
  EXPECT_GE(freeSlots, 1);
  pophol.reset();

  // Each marks dates of its own into the free slots: every date is held once.
  a = toggleEach(ymd(2025, 1, 1));
  b = toggleEach(ymd(2026, 1, 1));
  ASSERT_EQ(engine::testing::waitChild(a), 0);
  ASSERT_EQ(engine::testing::waitChild(b), 0);
  pophol = folder.open(store::POPHOL);
  held = heldDates(*pophol);
  held.erase("");
  EXPECT_EQ(held.size(), static_cast<std::size_t>(2 * kDates));
  for (const auto& [date, records] : held) EXPECT_EQ(records, 1) << date;
  EXPECT_EQ(pophol->recordCount(), static_cast<std::uint32_t>(std::max(freeSlots, 2 * kDates)));
}

}  // namespace
}  // namespace voltrell::calendar
