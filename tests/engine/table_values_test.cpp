// Field values written by name and read back, with the bytes each type stores; values that
// do not fit are refused naming the field and leave the record as it was.

#include <gtest/gtest.h>

#include <cmath>

#include "case_name.h"
#include "engine/error.h"
#include "engine/table.h"
#include "support/test_support.h"

namespace voltrell::engine {
namespace {

using testing::fromHex;

// Puts values into a table with a field for each type under test and checks what is stored, what
// reads back and what is refused. The TypedTable fixture creates that table with one blank record,
// which the tests then write to. Round trips compare the field's raw bytes first, then the value,
// both in the open table and after reopening it. Refusals compare the whole file before and after
// the attempt. CN is the only field that accepts nulls, so a null written to C has to fail. The
// remaining tests cover logical marks patched into the file, field lookup by name, blank records
// and field lists that create must reject.
std::vector<FieldSpec> allTypes() {
  return {{"C", FieldType::Character, 5}, {"N", FieldType::Numeric, 6, 2},
          {"W", FieldType::Numeric, 3},   {"L", FieldType::Logical},
          {"D", FieldType::Date},         {"I", FieldType::Integer},
          {"Y", FieldType::Currency},     {"B", FieldType::Double, 0, 3},
          {"T", FieldType::DateTime},     {"M", FieldType::Memo},
          {"G", FieldType::General},      {"CN", FieldType::Character, 2, 0, true},
          {"F", FieldType::Float, 8, 3}};
}

// Cuts the field out of the current record by offset and length, so that padding and byte order,
// which get does not show, are compared as well.
std::string storedBytes(Table& table, const std::string& name) {
  const Field& f = table.field(name);
  auto bytes = table.record().bytes.subspan(f.offset, static_cast<std::size_t>(f.length));
  return std::string(bytes.begin(), bytes.end());
}

class TypedTable : public ::testing::Test {
 protected:
  void SetUp() override {
    table = Table::create(dir / "V.DBF", allTypes());
    table->appendBlank();
  }
  // Declared before table and so destroyed after it: the table is closed before its folder object
  // goes.
  testing::TempDir dir;
  std::unique_ptr<Table> table;
};

// The value read back may differ from the one written: "ab" returns padded to five characters,
// 1.125 returns as 1.13, and the integer 7 written to N returns as the double 7.0.
struct RoundTrip {
  std::string field;
  Value in;
  std::string stored;  // hex of the field's bytes
  Value out;
};

class ValueRoundTrip : public TypedTable, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(ValueRoundTrip, StoresTheFormatsBytesAndReadsBack) {
  const RoundTrip& c = GetParam();
  table->replace(c.field, c.in);
  const auto expected = fromHex(c.stored);
  EXPECT_EQ(storedBytes(*table, c.field), std::string(expected.begin(), expected.end()));
  EXPECT_EQ(table->get(c.field), c.out);
  // The comma closes the first table before the file is opened again, so this value has to come
  // from what was written out.
  auto reopened = (table.reset(), Table::open(dir / "V.DBF"));
  EXPECT_EQ(reopened->get(c.field), c.out);
}

// Makes a std::string of the literal, so that a Value is never built from a bare char pointer.
std::string text(const char* s) { return s; }
std::string hexOf(const std::string& s) { return testing::hex(s); }

// Binary types are stored low byte first. Currency counts ten-thousandths: 12.3456 becomes 123456,
// hex 01E240, stored as 40 E2 01. A date and time is two 4-byte numbers, the Julian day 2460385
// (hex 258AE1) and the milliseconds since midnight, 52205000 for 14:30:05. A memo field stores the
// number of the block its text begins in, and zero for an empty text. In W, -0.4 rounds to zero
// and must not keep its minus sign.
INSTANTIATE_TEST_SUITE_P(
    Types, ValueRoundTrip,
    ::testing::Values(
        RoundTrip{"C", text("ab"), hexOf("ab   "), text("ab   ")},
        RoundTrip{"C", text("abcde"), hexOf("abcde"), text("abcde")},
        RoundTrip{"N", 0.35, hexOf("  0.35"), 0.35},
        RoundTrip{"N", 1.125, hexOf("  1.13"), 1.13},  // half away from zero
        RoundTrip{"N", -1.125, hexOf(" -1.13"), -1.13},
        RoundTrip{"N", 999.99, hexOf("999.99"), 999.99},
        RoundTrip{"N", std::int64_t{7}, hexOf("  7.00"), 7.0},
        RoundTrip{"W", -12.0, hexOf("-12"), -12.0}, RoundTrip{"W", -0.4, hexOf("  0"), 0.0},
        RoundTrip{"F", 3.14159, hexOf("   3.142"), 3.142}, RoundTrip{"L", true, "54", true},
        RoundTrip{"L", false, "46", false},
        RoundTrip{"D", *Date::fromYmd(2024, 2, 29), hexOf("20240229"), *Date::fromYmd(2024, 2, 29)},
        RoundTrip{"D", Date(), hexOf("        "), Date()},
        RoundTrip{"I", std::int64_t{-5}, "FB FF FF FF", std::int64_t{-5}},
        RoundTrip{"I", 2147483647.0, "FF FF FF 7F", std::int64_t{2147483647}},
        RoundTrip{"Y", 12.3456, "40 E2 01 00 00 00 00 00", 12.3456},
        RoundTrip{"B", 1.5, "00 00 00 00 00 00 F8 3F", 1.5},
        RoundTrip{"T", DateTime{*Date::fromYmd(2024, 3, 15), 52'205'000}, "E1 8A 25 00 C8 95 1C 03",
                  DateTime{*Date::fromYmd(2024, 3, 15), 52'205'000}},
        RoundTrip{"CN", Null{}, hexOf("  "), Null{}},
        RoundTrip{"M", text("memo text"), "08 00 00 00", text("memo text")},
        RoundTrip{"M", text(""), "00 00 00 00", text("")},
        RoundTrip{"G", std::string("\x00\x01\xff", 3), "08 00 00 00",
                  std::string("\x00\x01\xff", 3)}),
    [](const auto& row) { return caseName(row.index, row.param.field + " " + row.param.stored); });

// Logical bytes as other tools write them: T, t, Y, y are true; F, f, N, n, ? and a blank
// are false.
TEST(LogicalField, ReadsEveryMarkOtherToolsWrite) {
  const std::vector<std::pair<char, bool>> marks = {
      {'T', true},  {'t', true},  {'Y', true},  {'y', true},  {'F', false},
      {'f', false}, {'N', false}, {'n', false}, {'?', false}, {' ', false}};
  testing::TempDir dir;
  const auto path = dir / "L.DBF";
  std::uint32_t offset = 0;
  {
    auto table = Table::create(path, {{"C", FieldType::Character, 1}, {"L", FieldType::Logical}});
    for (std::size_t i = 0; i < marks.size(); ++i) table->appendBlank();
    // Counted from the start of the record, deletion flag included, so L lies at 2, after the flag
    // and C.
    offset = table->field("L").offset;
  }
  auto bytes = testing::fileBytes(path);
  // The DBF header keeps its own length in bytes 8 and 9 and the record length in bytes 10 and 11,
  // low byte first. Records here are 3 bytes long, so the third mark goes to headerLength + 2 * 3
  // + 2.
  const std::size_t headerLength = bytes[8] | std::size_t{bytes[9]} << 8;
  const std::size_t recordLength = bytes[10] | std::size_t{bytes[11]} << 8;
  for (std::size_t i = 0; i < marks.size(); ++i)
    bytes[headerLength + i * recordLength + offset] = static_cast<std::uint8_t>(marks[i].first);
  testing::writeFileBytes(path, bytes);
  auto table = Table::open(path, {OpenMode::Shared, true});
  for (std::size_t i = 0; i < marks.size(); ++i) {
    table->go(static_cast<std::uint32_t>(i + 1));
    EXPECT_EQ(table->logical("L"), marks[i].second) << "'" << marks[i].first << "'";
    EXPECT_EQ(table->get("L"), Value(marks[i].second)) << "'" << marks[i].first << "'";
  }
}

struct Refusal {
  std::string field;
  Value value;
};

class ValueRefusal : public TypedTable, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ValueRefusal, IsRefusedNamingTheFieldAndChangesNothing) {
  const Refusal& c = GetParam();
  table->replace("C", std::string("keep"));
  const auto before = testing::fileBytes(dir / "V.DBF");
  try {
    // The good value for C comes first on purpose: if values were stored as they were checked, C
    // would already hold "x" when the second one is refused.
    table->replace({{"C", std::string("x")}, {c.field, c.value}});
    FAIL() << "accepted";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.number(), static_cast<int>(ErrorNumber::InvalidValue));
    EXPECT_NE(e.message().find(c.field), std::string::npos) << e.what();
  }
  EXPECT_EQ(testing::fileBytes(dir / "V.DBF"), before);
  EXPECT_EQ(table->text("C"), "keep ");
}

// Most numbers here lie just past a limit. N has six characters with two decimals, so 999.99 fits
// but 1000.00 and -100.00 need seven; W has three, and -100 needs four. 2147483648 is one more
// than a signed 32-bit integer holds, and 86400000 milliseconds is a full day, one more than the
// last valid time.
INSTANTIATE_TEST_SUITE_P(
    Values, ValueRefusal,
    ::testing::Values(Refusal{"C", std::string("abcdef")}, Refusal{"N", 1000.0},
                      Refusal{"N", -100.0}, Refusal{"W", 1000.0}, Refusal{"W", -100.0},
                      Refusal{"N", std::nan("")}, Refusal{"D", std::string("20240101")},
                      Refusal{"L", 1.0}, Refusal{"I", 2147483648.0}, Refusal{"I", 1.5},
                      Refusal{"C", Null{}}, Refusal{"M", true},
                      Refusal{"T", DateTime{*Date::fromYmd(2024, 1, 1), 86'400'000}}),
    [](const auto& row) { return caseName(row.index, row.param.field); });

TEST_F(TypedTable, UnknownFieldIsReportedByName) {
  try {
    table->replace("NOPE", std::string("x"));
    FAIL();
  } catch (const EngineError& e) {
    EXPECT_EQ(e.number(), static_cast<int>(ErrorNumber::FieldNotFound));
    EXPECT_NE(e.message().find("NOPE"), std::string::npos);
  }
}

TEST_F(TypedTable, ValuesNamedInAnyOrderAndCaseReachTheirFields) {
  // Out of field order, wrapping past the last field, and in lower case.
  table->append({{"F", 1.5},
                 {"cn", std::string("ab")},
                 {"C", std::string("xyz")},
                 {"w", 7.0},
                 {"N", 2.5},
                 {"D", *Date::fromYmd(2024, 2, 29)},
                 {"c", std::string("last")}});
  // The appended record is the current one, so it is read without moving to it.
  EXPECT_EQ(table->number("F"), 1.5);
  EXPECT_EQ(table->text("CN"), "ab");
  // C was named twice, the second time in lower case; the later value wins and is padded to five
  // characters.
  EXPECT_EQ(table->text("C"), "last ");
  EXPECT_EQ(table->number("W"), 7.0);
  EXPECT_EQ(table->number("N"), 2.5);
  EXPECT_EQ(table->date("D"), *Date::fromYmd(2024, 2, 29));
  EXPECT_EQ(table->text("M"), "");
}

TEST_F(TypedTable, BlankRecordReadsAsBlankEmptyFalseAndZero) {
  EXPECT_EQ(table->text("C"), "     ");
  EXPECT_EQ(table->date("D"), Date());
  EXPECT_FALSE(table->logical("L"));
  EXPECT_EQ(table->number("N"), 0.0);
  EXPECT_EQ(table->number("I"), 0.0);
  EXPECT_EQ(table->text("M"), "");
  // A field that accepts nulls still starts out blank, not null.
  EXPECT_FALSE(table->isNull("CN"));
}

// Refused in turn: no fields, a name starting with a digit, a name of eleven characters, two names
// differing only in case, widths of 0 and 255 for text and 21 for a number, two decimals in a
// width of 3, which leaves no room for a digit before the point, and a Varchar field.
TEST(CreateTable, RefusesBadFieldLists) {
  testing::TempDir dir;
  const std::vector<std::vector<FieldSpec>> bad = {
      {},
      {{"1ST", FieldType::Character, 1}},
      {{"TOOLONGNAME", FieldType::Character, 1}},
      {{"A", FieldType::Character, 1}, {"a", FieldType::Character, 1}},
      {{"A", FieldType::Character, 0}},
      {{"A", FieldType::Character, 255}},
      {{"A", FieldType::Numeric, 21}},
      {{"A", FieldType::Numeric, 3, 2}},
      {{"A", FieldType::Varchar, 10}},
  };
  for (const auto& fields : bad) {
    EXPECT_THROW(Table::create(dir / "BAD.DBF", fields), EngineError);
  }
}

}  // namespace
}  // namespace voltrell::engine
