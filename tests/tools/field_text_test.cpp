/*
 * Checks the turning of UTF-8 text into the value that a table field stores. parseFieldText gets
 * the text, a field definition and a code page; it gives a value, gives nothing for empty text, or
 * throws FieldTextError with a reason. Accepted and refused cases run from tables whose rows build
 * their definition with the helper below, and the reason is matched as a part of the message.
 */
#include "field_text.h"

#include <gtest/gtest.h>

namespace voltrell::xbase {
namespace {

using engine::CodePage;
using engine::Field;
using engine::FieldType;
using engine::Value;

// The defaults suit types whose rows need no width or decimals. Flags of 0x04 on a Memo make its
// text hex digits, as the BinaryMemoHex row shows.
Field field(FieldType type, int length = 0, int decimals = 0, std::uint8_t flags = 0) {
  Field f;
  f.name = "F";
  f.type = type;
  f.length = length;
  f.decimals = decimals;
  f.flags = flags;
  return f;
}

struct Accepted {
  // Becomes part of the test's name, so it must be unique in its table and made of letters, digits
  // or underscores.
  const char* what;
  Field field;
  std::string text;
  Value value;
};

class FieldTextAccepts : public ::testing::TestWithParam<Accepted> {};

TEST_P(FieldTextAccepts, TheValueToStore) {
  const auto value = parseFieldText(GetParam().text, GetParam().field, CodePage::Windows1252);
  // An empty result would mean a blank field; stopping here keeps the next line from dereferencing
  // it.
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, GetParam().value);
}

// The euro sign is three bytes in UTF-8 but the single byte 0x80 in Windows 1252, and a blank
// fills the width of 2. The hex row passes a length of 3 because its expected bytes begin with a
// zero. Leading zeros do not count as significant digits, and 1234567890.12345 has just the 15
// allowed. A time is milliseconds since midnight: 14:30:05 is 50400 + 1800 + 5 = 52205 seconds, or
// 52205000.
INSTANTIATE_TEST_SUITE_P(
    Values, FieldTextAccepts,
    ::testing::Values(
        Accepted{"CharacterPadded", field(FieldType::Character, 5), "ab", std::string("ab   ")},
        Accepted{"CharacterCodePage", field(FieldType::Character, 2), "\xE2\x82\xAC",
                 std::string("\x80 ")},
        Accepted{"Varchar", field(FieldType::Varchar, 5), "ab", std::string("ab")},
        Accepted{"BinaryMemoHex", field(FieldType::Memo, 4, 0, 0x04), "00fF1a",
                 std::string("\x00\xFF\x1A", 3)},
        Accepted{"General", field(FieldType::General, 4), "4142", std::string("AB")},
        Accepted{"Numeric", field(FieldType::Numeric, 6, 2), " -12.5 ", -12.5},
        Accepted{"NumericTrailingZeros", field(FieldType::Numeric, 5, 0), "7.000", 7.0},
        Accepted{"NumericFifteenDigits", field(FieldType::Numeric, 20, 5), "1234567890.12345",
                 1234567890.12345},
        Accepted{"NumericLeadingZeros", field(FieldType::Numeric, 20, 0), "000000000000000000001",
                 1.0},
        Accepted{"Integer", field(FieldType::Integer, 4), "-2147483648",
                 std::int64_t{-2147483648LL}},
        Accepted{"Currency", field(FieldType::Currency, 8, 4), "12.3456", 12.3456},
        Accepted{"Double", field(FieldType::Double, 8), "0.1", 0.1},
        Accepted{"DateLeapDay", field(FieldType::Date, 8), "2024-02-29",
                 *engine::Date::fromYmd(2024, 2, 29)},
        Accepted{"DateTime", field(FieldType::DateTime, 8), "2024-03-15 14:30:05",
                 engine::DateTime{*engine::Date::fromYmd(2024, 3, 15), 52'205'000}},
        Accepted{"DateTimeMillis", field(FieldType::DateTime, 8), "2024-03-15 00:00:00.250",
                 engine::DateTime{*engine::Date::fromYmd(2024, 3, 15), 250}},
        Accepted{"LogicalLowerY", field(FieldType::Logical, 1), "y", true},
        Accepted{"LogicalN", field(FieldType::Logical, 1), "N", false}),
    [](const ::testing::TestParamInfo<Accepted>& row) { return std::string(row.param.what); });

struct Refused {
  const char* what;
  Field field;
  std::string text;
  std::string reason;
};

class FieldTextRefuses : public ::testing::TestWithParam<Refused> {};

TEST_P(FieldTextRefuses, WithTheReason) {
  try {
    // Code page 437 has no euro sign, which the first row relies on.
    parseFieldText(GetParam().text, GetParam().field, CodePage::Dos437);
    FAIL() << "accepted";
  } catch (const FieldTextError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().reason), std::string::npos) << e.what();
  }
}

// 2147483648 is one above the largest 32-bit integer. -10.5 takes five characters, one more than
// N(4,1) has, and 1.23456 has five decimals against Currency's four. The date with a plus sign is
// ten characters long like a valid one, so its length alone would not refuse it.
INSTANTIATE_TEST_SUITE_P(
    Values, FieldTextRefuses,
    ::testing::Values(
        Refused{"EuroNotIn437", field(FieldType::Memo, 4), "5 \xE2\x82\xAC",
                "code page DOS 437 cannot store"},
        Refused{"TooLong", field(FieldType::Character, 2), "abc", "longer than 2 characters"},
        Refused{"OddHex", field(FieldType::General, 4), "414", "odd number of digits"},
        Refused{"BadHex", field(FieldType::General, 4), "4G", "not a hex value"},
        Refused{"SixteenDigits", field(FieldType::Numeric, 20, 0), "1234567890123456",
                "more than 15 significant digits"},
        Refused{"PlusSign", field(FieldType::Numeric, 5, 0), "+5", "not a number"},
        Refused{"Exponent", field(FieldType::Double, 8), "1e5", "not a number"},
        Refused{"JustMinus", field(FieldType::Numeric, 5, 0), "-", "not a number"},
        Refused{"IntegerFraction", field(FieldType::Integer, 4), "1.5", "not a whole number"},
        Refused{"IntegerRange", field(FieldType::Integer, 4), "2147483648", "not a whole number"},
        Refused{"CurrencyDecimals", field(FieldType::Currency, 8, 4), "1.23456", "4 decimals"},
        Refused{"NegativeTooWide", field(FieldType::Numeric, 4, 1), "-10.5", "does not fit N(4,1)"},
        Refused{"DateNoDashes", field(FieldType::Date, 8), "20240315", "not a date"},
        Refused{"DateSign", field(FieldType::Date, 8), "+024-03-15", "not a date"},
        Refused{"DateMonth13", field(FieldType::Date, 8), "2024-13-01", "no such date"},
        Refused{"TimeHour24", field(FieldType::DateTime, 8), "2024-03-15 24:00:00",
                "not a date and time"},
        Refused{"TimeShort", field(FieldType::DateTime, 8), "2024-03-15 12:00",
                "not a date and time"},
        Refused{"LogicalWord", field(FieldType::Logical, 1), "true", "not a logical value"}),
    [](const ::testing::TestParamInfo<Refused>& row) { return std::string(row.param.what); });

TEST(FieldText, EmptyTextLeavesTheFieldBlank) {
  for (const FieldType type : {FieldType::Character, FieldType::Numeric, FieldType::Date,
                               FieldType::Logical, FieldType::Memo}) {
    EXPECT_EQ(parseFieldText("", field(type, 5), CodePage::Windows1252), std::nullopt);
  }
}

}  // namespace
}  // namespace voltrell::xbase
