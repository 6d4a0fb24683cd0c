/*
 * Pins how dates are written as text and read back in day-first and month-first order. One table
 * of cases runs through formatDate and parseDate in both directions, a second runs through
 * parseDate alone for looser typed forms, and a third lists texts that must give no value. The
 * remaining tests cover the order set by setDateOrderInForce, which calls without an order
 * argument follow, and the same digits read under both orders.
 */
#include "common/date_text.h"

#include <gtest/gtest.h>

#include "case_name.h"
#include "common/month_arithmetic.h"
#include "common/test_support.h"

namespace voltrell::common {
namespace {

using engine::Date;
using testing::ymd;

struct DateTextCase {
  const char* text;
  DateOrder order;
  Date date;
};

class DateTextRoundTrip : public ::testing::TestWithParam<DateTextCase> {};

TEST_P(DateTextRoundTrip, FormatsAndReadsBack) {
  const DateTextCase c = GetParam();
  EXPECT_EQ(formatDate(c.date, c.order), QString::fromLatin1(c.text));
  // parseDate returns an optional, and an empty optional never equals a Date. The rows with an
  // empty text therefore demand a value that holds the empty date, which is a different answer
  // from the "no value" given for a text that is not a date.
  EXPECT_EQ(parseDate(QString::fromLatin1(c.text), c.order), c.date) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    BothOrders, DateTextRoundTrip,
    ::testing::Values(DateTextCase{"05/03/2024", DateOrder::British, ymd(2024, 3, 5)},
                      DateTextCase{"03/05/2024", DateOrder::American, ymd(2024, 3, 5)},
                      DateTextCase{"31/12/1999", DateOrder::British, ymd(1999, 12, 31)},
                      DateTextCase{"12/31/1999", DateOrder::American, ymd(1999, 12, 31)},
                      DateTextCase{"29/02/2024", DateOrder::British, ymd(2024, 2, 29)},
                      DateTextCase{"01/01/0001", DateOrder::British, ymd(1, 1, 1)},
                      DateTextCase{"", DateOrder::British, Date()},
                      DateTextCase{"", DateOrder::American, Date()}),
    [](const auto& row) {
      // The order goes into the name because one text can appear under both orders, as the two
      // empty rows do.
      return caseName(row.index,
                      std::string(row.param.text) +
                          (row.param.order == DateOrder::British ? " British" : " American"));
    });

class DateTextParse : public ::testing::TestWithParam<DateTextCase> {};

TEST_P(DateTextParse, ReadsTypedForms) {
  const DateTextCase c = GetParam();
  EXPECT_EQ(parseDate(QString::fromLatin1(c.text), c.order), c.date) << c.text;
}

// Two-digit years fall in the window 1960 to 2059: 59 gives 2059, 60 gives 1960 and 00 gives 2000.
// Four digits are taken literally, so 0060 is the year 60. Dashes and dots separate as well as
// slashes, a part may be padded with a blank, and a mask with nothing but blanks and slashes reads
// as the empty date.
INSTANTIATE_TEST_SUITE_P(
    TypedForms, DateTextParse,
    ::testing::Values(DateTextCase{"5/3/24", DateOrder::British, ymd(2024, 3, 5)},
                      DateTextCase{"3/5/24", DateOrder::American, ymd(2024, 3, 5)},
                      DateTextCase{"01/01/59", DateOrder::British, ymd(2059, 1, 1)},
                      DateTextCase{"01/01/60", DateOrder::British, ymd(1960, 1, 1)},
                      DateTextCase{"01/01/99", DateOrder::British, ymd(1999, 1, 1)},
                      DateTextCase{"01/01/00", DateOrder::British, ymd(2000, 1, 1)},
                      DateTextCase{"01/01/0060", DateOrder::British, ymd(60, 1, 1)},
                      DateTextCase{" 5/ 3/2024", DateOrder::British, ymd(2024, 3, 5)},
                      DateTextCase{"05-03-2024", DateOrder::British, ymd(2024, 3, 5)},
                      DateTextCase{"05.03.2024", DateOrder::British, ymd(2024, 3, 5)},
                      DateTextCase{"  /  /    ", DateOrder::British, Date()},
                      DateTextCase{"   ", DateOrder::American, Date()}),
    [](const auto& row) {
      return caseName(row.index,
                      std::string(row.param.text) +
                          (row.param.order == DateOrder::British ? " British" : " American"));
    });

class DateTextRejects : public ::testing::TestWithParam<const char*> {};

TEST_P(DateTextRejects, GivesNothing) {
  EXPECT_FALSE(parseDate(QString::fromLatin1(GetParam()), DateOrder::British).has_value())
      << GetParam();
}

// The edges matter here: 29/02/2023 fails because 2023 is no leap year, year 0000 is refused
// although 0001 is accepted above, and 005 is refused for its extra digit although its value is a
// valid day. One missing part, as in 5//2024, is an error, while a mask with all parts blank is
// the empty date.
INSTANTIATE_TEST_SUITE_P(NotDates, DateTextRejects,
                         ::testing::Values("31/02/2024", "29/02/2023", "13/13/2024", "00/01/2024",
                                           "01/00/2024", "05/03", "05/03/2024/1", "5//2024",
                                           "aa/03/2024", "05/03/20245", "005/03/2024", "05/03/0000",
                                           "+5/03/2024", "05 03 2024"),
                         [](const auto& row) { return caseName(row.index, row.param); });

TEST(DateText, MonthOrderDoesNotChangeTheMonthArithmetic) {
  // The order in force outlives the call that sets it, so both halves of the test set it first.
  // British is set last and stays in force when the test ends.
  setDateOrderInForce(DateOrder::American);
  EXPECT_EQ(formatDate(FIRST_DAY(*parseDate(u"03/15/2024"))), QStringLiteral("03/01/2024"));
  setDateOrderInForce(DateOrder::British);
  EXPECT_EQ(formatDate(FIRST_DAY(*parseDate(u"15/03/2024"))), QStringLiteral("01/03/2024"));
}

TEST(DateText, AnAmericanDateReadInBritishOrderSwapsDayAndMonth) {
  // Both 4 and 3 are valid as a day and as a month, so a wrong order raises no error and only
  // shows up as another date: 3 April against 4 March.
  EXPECT_EQ(parseDate(u"04/03/2024", DateOrder::American), ymd(2024, 4, 3));
  EXPECT_EQ(parseDate(u"04/03/2024", DateOrder::British), ymd(2024, 3, 4));
}

}  // namespace
}  // namespace voltrell::common
