/*
 * Checks the holiday lookup against a real table file, and that a lookup leaves the table as the
 * caller had it. Each test gets a new table with four records and two tags. The last test wraps
 * the table with holidaysIn and hands the result to isWorkingDay, which combines it with a list of
 * weekday names.
 */
#include "common/holiday_table.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "common/test_support.h"
#include "engine/table.h"

namespace voltrell::common {
namespace {

using engine::Date;

engine::FieldSpec field(const char* name, engine::FieldType type, int length) {
  engine::FieldSpec spec;
  spec.name = name;
  spec.type = type;
  spec.length = length;
  return spec;
}

engine::TagSpec tag(const char* name, const char* expression) {
  engine::TagSpec spec;
  spec.name = name;
  spec.expression = expression;
  return spec;
}
using testing::ymd;

// A POPHOL table as the calendar keeps it: holidays, a freed record with an empty date, and
// a second tag so that the caller's order can be told apart.
class HolidayTable : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    table_ = engine::Table::create(dir_.filePath(QStringLiteral("POPHOL.DBF")).toStdString(),
                                   {field("HDATE", engine::FieldType::Date, 8),
                                    field("NOTE", engine::FieldType::Character, 10)});
    // The dates are deliberately out of order, so record order and date order differ: 18 March is
    // record 3 but comes before 29 March in record 1. The empty date is record 2.
    for (const Date date : {ymd(2024, 3, 29), Date(), ymd(2024, 3, 18), ymd(2024, 12, 25)}) {
      table_->appendBlank();
      table_->replace("HDATE", date);
    }
    // DTOS writes a date as year, month, day, so the text keys sort in date order.
    table_->createTag(tag("POPHOL", "DTOS(HDATE)"));
    table_->createTag(tag("BYNOTE", "NOTE"));
  }

  QTemporaryDir dir_;
  std::unique_ptr<engine::Table> table_;
};

TEST_F(HolidayTable, ADateIsAHolidayWhenARecordHoldsIt) {
  for (const Date date : {ymd(2024, 3, 18), ymd(2024, 3, 29), ymd(2024, 12, 25)}) {
    EXPECT_TRUE(isHoliday(*table_, date)) << date.dtos();
  }
  // The empty date is no holiday even though record 2 holds one. 25 December 2023 shows that the
  // year counts, since only 2024 is listed.
  for (const Date date : {ymd(2024, 3, 19), ymd(2023, 12, 25), Date()}) {
    EXPECT_FALSE(isHoliday(*table_, date)) << date.dtos();
  }
}

TEST_F(HolidayTable, TheCallersOrderAndRecordAreKept) {
  table_->setOrder("BYNOTE");
  // Record 3 holds 18 March, while the date looked up is in record 4. A lookup that left the table
  // where it found its match would therefore show in recno.
  table_->go(3);
  EXPECT_TRUE(isHoliday(*table_, ymd(2024, 12, 25)));
  EXPECT_EQ(table_->order(), "BYNOTE");
  EXPECT_EQ(table_->recno(), 3u);
  EXPECT_FALSE(table_->eof());

  table_->setOrder("");
  table_->goBottom();
  // One step past the last record puts the table at end of file. This position has no record to
  // return to, so the lookup must restore it separately, here after a search that finds nothing
  // and with no order set.
  table_->skip(1);
  ASSERT_TRUE(table_->eof());
  EXPECT_FALSE(isHoliday(*table_, ymd(2024, 1, 2)));
  EXPECT_EQ(table_->order(), "");
  EXPECT_TRUE(table_->eof());
}

TEST_F(HolidayTable, SaturdaysAndListedHolidaysAreNoWorkingDays) {
  const HolidayTest holidays = holidaysIn(*table_);
  // 16 March 2024 is a Saturday and is ruled out by the day list alone. The 18th is a Monday,
  // absent from that list, so only the table can rule it out. Tuesday the 19th is in neither.
  EXPECT_FALSE(isWorkingDay(ymd(2024, 3, 16), u"SAT,SUN,", holidays));
  EXPECT_FALSE(isWorkingDay(ymd(2024, 3, 18), u"SAT,SUN,", holidays));
  EXPECT_TRUE(isWorkingDay(ymd(2024, 3, 19), u"SAT,SUN,", holidays));
}

}  // namespace
}  // namespace voltrell::common
