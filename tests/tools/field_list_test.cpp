/*
 * Checks the reading of a field list such as "CODE C(10), FLAG L" into field definitions. One test
 * parses a list of many types and compares name, type, width and decimals. The other runs refused
 * lists and looks for a piece of the error text, so the wording around that piece may change.
 */
#include "field_list.h"

#include <gtest/gtest.h>

#include "case_name.h"

namespace voltrell::xbase {
namespace {

using engine::FieldType;

TEST(FieldList, ParsesEveryKindOfField) {
  const auto fields = parseFieldList(
      "CODE C(10), descrip c( 30 ),ACQUIRED D, PERIOD N(5,0), price n(8, 2), FLAG L, COMMENTS M,"
      " PIC G, ID I, COST Y, RATIO B, STAMP T, RATE F(6,3), SHORT N(3)");
  struct Expected {
    const char* name;
    FieldType type;
    int length;
    int decimals;
  };
  // Names come out in capitals whatever the input, types written without a width give length 0,
  // and missing decimals give 0, as in SHORT N(3).
  const Expected expected[] = {
      {"CODE", FieldType::Character, 10, 0}, {"DESCRIP", FieldType::Character, 30, 0},
      {"ACQUIRED", FieldType::Date, 0, 0},   {"PERIOD", FieldType::Numeric, 5, 0},
      {"PRICE", FieldType::Numeric, 8, 2},   {"FLAG", FieldType::Logical, 0, 0},
      {"COMMENTS", FieldType::Memo, 0, 0},   {"PIC", FieldType::General, 0, 0},
      {"ID", FieldType::Integer, 0, 0},      {"COST", FieldType::Currency, 0, 0},
      {"RATIO", FieldType::Double, 0, 0},    {"STAMP", FieldType::DateTime, 0, 0},
      {"RATE", FieldType::Float, 6, 3},      {"SHORT", FieldType::Numeric, 3, 0},
  };
  // Checked first, as the loop indexes expected by the position in fields.
  ASSERT_EQ(fields.size(), std::size(expected));
  for (std::size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(fields[i].name, expected[i].name);
    EXPECT_EQ(fields[i].type, expected[i].type) << fields[i].name;
    EXPECT_EQ(fields[i].length, expected[i].length) << fields[i].name;
    EXPECT_EQ(fields[i].decimals, expected[i].decimals) << fields[i].name;
  }
}

struct Refused {
  std::string list;
  std::string message;  // part of the error text
};

class FieldListRefusals : public ::testing::TestWithParam<Refused> {};

TEST_P(FieldListRefusals, NameTheFault) {
  try {
    parseFieldList(GetParam().list);
    FAIL() << "accepted";
  } catch (const FieldListError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
}

// Fields are counted from 1, so the list that ends in a comma complains about field 2. C(0) and
// C(255) sit just outside 1 to 254. N(5,4) leaves one place beside the decimals, which the point
// would take. CO-DE fails at the type letter because the name ends at the hyphen, and code repeats
// CODE because case is ignored.
INSTANTIATE_TEST_SUITE_P(
    Lists, FieldListRefusals,
    ::testing::Values(Refused{"", "field 1: a name"}, Refused{"CODE C(10),", "field 2: a name"},
                      Refused{"1CODE C(10)", "field 1: a name"},
                      Refused{"ELEVENCHARS C(10)", "field 1: a name"},
                      Refused{"CODE", "CODE: type letter expected"},
                      Refused{"CODE X", "CODE: unknown type \"X\""},
                      Refused{"CODE C", "CODE: type C needs a width"},
                      Refused{"CODE C(0)", "character width must be 1 to 254"},
                      Refused{"CODE C(255)", "character width must be 1 to 254"},
                      Refused{"CODE C(10,2)", "CODE: ')' expected"},
                      Refused{"AMT N(21,0)", "numeric width must be 1 to 20"},
                      Refused{"AMT N(5,4)", "too many decimals for width 5"},
                      Refused{"AMT N(x)", "AMT: width must be a number"},
                      Refused{"AMT N(5", "AMT: ')' expected"},
                      Refused{"WHEN D(8)", "type D takes no width"},
                      Refused{"CODE C(10), code D", "field CODE is given twice"},
                      Refused{"CODE C(10) DESCRIP C(30)", "after field CODE: ',' expected"},
                      Refused{"CO-DE C(10)", "CO: type letter expected"}),
    [](const auto& row) { return caseName(row.index, row.param.list); });

}  // namespace
}  // namespace voltrell::xbase
