// Key expressions: the key bytes each kind of expression gives for one record, FOR clauses,
// the expressions that must be refused with a clear error, and tags that are unusable here
// (an expression naming a missing field, a collation other than MACHINE).

#include <gtest/gtest.h>

#include <fstream>

#include "case_name.h"
#include "cdx_test_support.h"
#include "engine/cdx/cdx_index.h"
#include "engine/cdx/expression.h"
#include "engine/cdx/key_encoding.h"
#include "engine/table.h"

namespace voltrell::engine::cdx {
namespace {

using testing::contextFor;
using testing::layout;
using testing::MemoryTable;
using testing::tagSpec;
using testing::TempFolder;

const LetterCase& k1252 = LetterCase::of(CodePage::Windows1252);

// Builds a string byte by byte, so zero bytes are kept; constructing it from a plain literal would
// stop at the first one.
std::string bytes(std::initializer_list<int> list) {
  std::string out;
  for (int b : list) out += static_cast<char>(b);
  return out;
}

// One live record that the cases below are worked out from: CODE "ab12", DESCRIP "Kettle", 15
// March 2024, QTY -2.45, ID 5, FLAG true. NOTES is never filled and serves as a field type that a
// key must refuse. Tests reach DESCRIP as field 1 and ID as field 4, so the order of the fields
// matters.
MemoryTable sampleTable() {
  MemoryTable table(layout({{"CODE", FieldType::Character, 6},
                            {"DESCRIP", FieldType::Character, 12},
                            {"EDATE", FieldType::Date},
                            {"QTY", FieldType::Numeric, 8, 2},
                            {"ID", FieldType::Integer, 4},
                            {"FLAG", FieldType::Logical},
                            {"NOTES", FieldType::Memo, 4}}));
  std::uint32_t r = table.appendBlank();
  table.setText(r, "CODE", "ab12");
  table.setText(r, "DESCRIP", "Kettle");
  table.setDate(r, "EDATE", "20240315");
  table.setNumber(r, "QTY", -2.45);
  auto& raw = table.bytes(r);
  raw[table.fields()[4].offset] = 5;  // ID = 5, little-endian
  raw[table.fields()[4].offset + 1] = raw[table.fields()[4].offset + 2] =
      raw[table.fields()[4].offset + 3] = 0;
  table.setText(r, "FLAG", "T");
  return table;
}

// An expression with the key expected for the sample record; keyLength counts bytes, padding
// included.
struct KeyCase {
  const char* expression;
  int keyLength;
  std::string key;
};

class KeyExpression : public ::testing::TestWithParam<KeyCase> {};

// Takes both ways to a key, evaluating and then encoding the value, and the direct key() call.
// They have to give the same bytes, or a key worked out one way would not be found by the other.
TEST_P(KeyExpression, GivesTheKeyBytesOfTheRecord) {
  MemoryTable table = sampleTable();
  Expression e = Expression::compile(GetParam().expression, table.fields(), k1252);
  EXPECT_EQ(e.keyLength(), GetParam().keyLength);
  EXPECT_EQ(encodeKeyValue(e.evaluate(table.view(1)), e.type(), e.keyLength()), GetParam().key);
  EXPECT_EQ(e.key(table.view(1), e.keyLength()), GetParam().key);
}

// A key of stored fields is copied from the record, unless the copy would differ from what
// the expression gives: a date that is not valid reads as empty, and so does a short record.
TEST(KeyExpression, CopiesStoredFieldsOnlyWhereTheyAreWhatTheExpressionGives) {
  MemoryTable table = sampleTable();
  const Expression e = Expression::compile("CODE+DTOS(EDATE)", table.fields(), k1252);
  // Month 13 with day 99, blanks among the digits, and an entirely blank date. The length 14 is
  // the 6 bytes of CODE plus the 8 of DTOS().
  for (const char* stored : {"20241399", "2024 3 1", "        "}) {
    table.setDate(1, "EDATE", stored);
    EXPECT_EQ(e.key(table.view(1), 14), encodeKeyValue(e.evaluate(table.view(1)), e.type(), 14))
        << stored;
  }
  auto bytes = table.bytes(1);
  // Four bytes cannot hold even the 6 of CODE, so neither field can be copied whole.
  bytes.resize(4);
  const RecordView shortRecord{&table.fields(), bytes};
  EXPECT_EQ(e.key(shortRecord, 14), encodeKeyValue(e.evaluate(shortRecord), e.type(), 14));
}

// Numbers and dates become 8-byte doubles, high byte first, with the sign bit flipped for positive
// values so that bytes sort like numbers. 15 March 2024 is day 2460385, the double 41 42 C5 70
// 80..., stored as C1 42 C5 70 80...; one day more ends in 71 00. The integer field ID keeps 4
// bytes, 80 00 00 05, but ID*2 is a general number of 8. Text is padded to its greatest length:
// ALLTRIM(DESCRIP)+CODE gives 12 characters in a key of 18. STR(QTY*1000,3) cannot fit -2450 in 3
// places and gives stars.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyExpression,
    ::testing::Values(KeyCase{"CODE", 6, "ab12  "}, KeyCase{"upper(code)", 6, "AB12  "},
                      KeyCase{"LOWER( DESCRIP )", 12, "kettle      "},
                      KeyCase{"DESCRIP+CODE", 18, "Kettle      ab12  "},
                      KeyCase{"Code + DToS( EDate )", 14, "ab12  20240315"},
                      KeyCase{"EDATE", 8, bytes({0xC1, 0x42, 0xC5, 0x70, 0x80, 0, 0, 0})},
                      KeyCase{"EDATE+1", 8, bytes({0xC1, 0x42, 0xC5, 0x71, 0, 0, 0, 0})},
                      KeyCase{"QTY", 8, numberKey(-2.45)}, KeyCase{"QTY*2", 8, numberKey(-4.9)},
                      KeyCase{"ID", 4, bytes({0x80, 0, 0, 5})}, KeyCase{"ID*2", 8, numberKey(10)},
                      KeyCase{"FLAG", 1, "T"}, KeyCase{"STR(QTY,8,2)", 8, "   -2.45"},
                      KeyCase{"STR(ID)", 10, "         5"},
                      KeyCase{"STR(ID,2)+CODE", 8, " 5ab12  "},
                      KeyCase{"STR(QTY*1000,3)", 3, "***"},
                      KeyCase{"SUBSTR(DESCRIP,2,3)", 3, "ett"},
                      KeyCase{"SUBSTR(CODE,3)", 4, "12  "}, KeyCase{"LEFT(CODE,2)", 2, "ab"},
                      KeyCase{"RIGHT(DESCRIP,8)", 8, "le      "},
                      KeyCase{"ALLTRIM(DESCRIP)+CODE", 18, "Kettleab12        "},
                      KeyCase{"TRIM(CODE)+\"-\"+[x]", 8, "ab12-x  "}),
    [](const auto& row) { return caseName(row.index, row.param.expression); });

struct StoredCase {
  const char* expression;
  const char* fields;  // "NAME@OFFSET ..." of the fields the key holds as stored
};

class StoredFields : public ::testing::TestWithParam<StoredCase> {};

// Joins the reported fields into one string, so a missing field, an extra one, a wrong offset or a
// wrong order all show in a single comparison.
TEST_P(StoredFields, AreTheWholeFieldsAtFixedOffsets) {
  MemoryTable table = sampleTable();
  const Expression e = Expression::compile(GetParam().expression, table.fields(), k1252);
  std::string found;
  for (const auto& stored : e.storedFields())
    found += stored.field->name + "@" + std::to_string(stored.offset) + " ";
  EXPECT_EQ(found, GetParam().fields) << GetParam().expression;
}

// A field counts only if its stored bytes stand unchanged in the key at an offset that is the same
// for every record. In CODE+DTOS(EDATE)+DESCRIP the offsets are 0, 6 and 6 + 8 = 14, since DTOS()
// gives a date's stored digits; EDATE alone is encoded as a number and does not count. UPPER()
// changes bytes but not the length, so CODE behind it is still at 12. After TRIM() the position
// varies, so the second CODE is dropped.
INSTANTIATE_TEST_SUITE_P(
    Keys, StoredFields,
    ::testing::Values(StoredCase{"CODE", "CODE@0 "},
                      StoredCase{"DESCRIP+CODE", "DESCRIP@0 CODE@12 "},
                      StoredCase{"CODE+DTOS(EDATE)+DESCRIP", "CODE@0 EDATE@6 DESCRIP@14 "},
                      StoredCase{"UPPER(DESCRIP)+CODE", "CODE@12 "},
                      StoredCase{"STR(QTY,5)+LEFT(DESCRIP,3)+CODE", "CODE@8 "},
                      StoredCase{"CODE+TRIM(DESCRIP)+CODE", "CODE@0 "}, StoredCase{"EDATE", ""},
                      StoredCase{"QTY", ""}, StoredCase{"SUBSTR(CODE,2)", ""},
                      StoredCase{"\"x\"+CODE", "CODE@1 "}),
    [](const auto& row) { return caseName(row.index, row.param.expression); });

// Results expected for the same record, first live and then marked deleted.
struct ForCase {
  const char* clause;
  bool live, deleted;
};

class ForClause : public ::testing::TestWithParam<ForCase> {};

// The clause is compiled once and tested twice, so DELETED() must be read from the record at each
// test.
TEST_P(ForClause, SelectsRecords) {
  MemoryTable table = sampleTable();
  Expression e = Expression::compile(GetParam().clause, table.fields(), k1252);
  EXPECT_EQ(e.test(table.view(1)), GetParam().live);
  table.setDeleted(1, true);
  EXPECT_EQ(e.test(table.view(1)), GetParam().deleted);
}

// With QTY at -2.45, QTY >= 0 .OR. DELETED() turns true only by the deletion. The single =
// compares up to the length of the right side, so CODE = 'ab' holds for "ab12", while == does not
// accept it. # means not equal.
INSTANTIATE_TEST_SUITE_P(
    Clauses, ForClause,
    ::testing::Values(ForCase{"!DELETED()", true, false}, ForCase{".NOT. Deleted()", true, false},
                      ForCase{"NOT DELETED()", true, false}, ForCase{"DELETED()", false, true},
                      ForCase{"QTY < 0", true, true},
                      ForCase{"QTY >= 0 .OR. DELETED()", false, true},
                      ForCase{"CODE = 'ab'", true, true}, ForCase{"CODE == 'ab'", false, false},
                      ForCase{"CODE <> 'ab12'", false, false},
                      ForCase{"FLAG .AND. !DELETED()", true, false},
                      ForCase{"EDATE > EDATE - 1", true, true}, ForCase{"ID # 5", false, false}),
    [](const auto& row) { return caseName(row.index, row.param.clause); });

// Covers unknown names, wrong argument types and counts, unfinished or surplus text, a length
// taken from a field, a memo field and the empty expression.
TEST(KeyExpression, RefusesWhatItCannotEvaluateNamingTheExpression) {
  MemoryTable table = sampleTable();
  for (const char* text : {"NOSUCH", "UPPER(EDATE)", "CODE+", "SUBSTR(CODE)", "CODE+EDATE", "'abc",
                           "FOO(CODE)", "NOTES", "STR(CODE)", "CODE )", "DTOS(QTY)",
                           "LEFT(CODE,ID)", "", "CODE $ DESCRIP", ".X."}) {
    try {
      Expression::compile(text, table.fields(), k1252);
      // Records the failure without leaving the loop, so the remaining texts are still tried.
      ADD_FAILURE() << text << " compiled";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.number(), static_cast<int>(ErrorNumber::BadExpression)) << text;
      // The message has to quote the expression as it was written; for the empty text that means a
      // pair of quotes with nothing between.
      EXPECT_NE(e.message().find("\"" + std::string(text) + "\""), std::string::npos)
          << e.message();
    }
  }
}

TEST(KeyExpression, CreatingATagRefusesBadExpressionsAndNames) {
  TempFolder folder;
  MemoryTable table = sampleTable();
  CdxIndex index(contextFor(folder / "t.cdx", table), true);
  // Expects createTag to throw the given error number; a tag that is created counts as a failure,
  // and the next case still runs.
  auto refuses = [&](const TagSpec& spec, ErrorNumber number) {
    try {
      index.createTag(spec, table.source());
      ADD_FAILURE() << spec.name << " created";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.number(), static_cast<int>(number)) << e.what();
    }
  };
  refuses(tagSpec("BAD", "CODE+NOSUCH"), ErrorNumber::BadExpression);
  // The expression itself is fine here; QTY as the FOR clause is a number, not a condition.
  refuses(tagSpec("BADFOR", "CODE", "QTY"), ErrorNumber::BadExpression);
  // Names the 12-byte field 21 times, a key of 252 bytes, and is refused for its width although
  // each part is valid.
  refuses(
      tagSpec(
          "WIDE",
          "DESCRIP+DESCRIP+DESCRIP+DESCRIP+DESCRIP+DESCRIP+DESCRIP+DESCRIP+DESCRIP+DESCRIP+DESCRIP+"
          "DESCRIP+DESCRIP+DESCRIP+DESCRIP+DESCRIP+DESCRIP+DESCRIP+DESCRIP+DESCRIP+DESCRIP"),
      ErrorNumber::BadExpression);
  // The name has 11 characters; the two after it start with a digit and are empty.
  refuses(tagSpec("TOOLONGNAME", "CODE"), ErrorNumber::InvalidValue);
  refuses(tagSpec("1ST", "CODE"), ErrorNumber::InvalidValue);
  refuses(tagSpec("", "CODE"), ErrorNumber::InvalidValue);
  // None of the refused tags may leave an entry behind.
  EXPECT_TRUE(index.tags().empty());
}

// UPPER() and LOWER() in a table's tags map the letters of its own code page, when the tag is
// built, updated and searched: "Café" is "CAFÉ" in 1252 and in 437, each in its own bytes.
struct PageLetters {
  // Used as the name of the test case, so it has to be made of letters and digits.
  std::string name;
  std::uint8_t mark;
  std::string small;    // é in the page
  std::string capital;  // É in the page
};

class TagOfCodePage : public ::testing::TestWithParam<PageLetters> {};

TEST_P(TagOfCodePage, UpperAndLowerMapItsAccentedLetters) {
  const PageLetters& page = GetParam();
  TempFolder folder;
  const auto path = folder / "T.DBF";
  {
    // The block closes the table before it is opened again, so the later searches depend on the
    // code page mark read back from the file.
    auto table =
        Table::create(path, {{"DESCRIP", FieldType::Character, 12}}, {.codePageMark = page.mark});
    table->append({{"DESCRIP", "Caf" + page.small + " b"}});
    table->append({{"DESCRIP", "CAF" + page.capital + " A"}});
    table->append({{"DESCRIP", std::string("Cafe c")}});
    table->createTag({"UP", "UPPER(DESCRIP)", ""});
    table->createTag({"LOW", "LOWER(DESCRIP)", ""});
  }
  auto table = Table::open(path, {.mode = OpenMode::Exclusive});
  auto visits = [&](const char* tag) {
    table->setOrder(tag);
    std::string order;
    for (table->goTop(); !table->eof(); table->skip()) order += std::to_string(table->recno());
    return order;
  };
  // Also tells whether the right page was used. In 437, é is 0x82 and É is 0x90; a 1252 mapping
  // would leave 0x82 alone, and record 1 would sort before record 2, giving 312.
  EXPECT_EQ(visits("UP"), "321");  // CAFE C, CAFÉ A, CAFÉ B: É sorts after E
  EXPECT_EQ(visits("LOW"), "321");
  table->setOrder("UP");
  EXPECT_TRUE(table->seek("CAF" + page.capital + " B"));
  EXPECT_EQ(table->recno(), 1u);
  table->setOrder("LOW");
  // Leaves the table on record 2, which the replace below changes.
  EXPECT_TRUE(table->seek("caf" + page.small + " a"));
  EXPECT_EQ(table->recno(), 2u);
  // A replace takes out the key the tag was built with.
  table->replace("DESCRIP", Value(std::string("Other")));
  EXPECT_FALSE(table->seek("caf" + page.small + " a"));
  // Record 2 now has the key OTHER and comes last, after CAFE C and CAFÉ B. LOW was the active
  // order during the replace, so this shows that the other tag was updated too.
  EXPECT_EQ(visits("UP"), "312");
}

INSTANTIATE_TEST_SUITE_P(Pages, TagOfCodePage,
                         ::testing::Values(PageLetters{"Windows1252", 0x03, "\xE9", "\xC9"},
                                           PageLetters{"Dos437", 0x01, "\x82", "\x90"}),
                         [](const ::testing::TestParamInfo<PageLetters>& row) {
                           return row.param.name;
                         });

TEST(UnusableTag, AnExpressionNamingAMissingFieldLeavesTheRestWorking) {
  TempFolder folder;
  MemoryTable table = sampleTable();
  {
    CdxIndex index(contextFor(folder / "t.cdx", table), true);
    index.createTag(tagSpec("CODE", "CODE"), table.source());
    index.createTag(tagSpec("DESCRIP", "UPPER(DESCRIP)"), table.source());
  }
  // The same records seen through a layout without DESCRIP (as a foreign tag may name a
  // function or field unknown here).
  std::vector<Field> fields = table.fields();
  // Only the name changes; type, width and offsets stay, so the record bytes copied below still
  // fit the layout.
  fields[1].name = "OTHER";
  MemoryTable other(fields);
  other.appendBlank();
  other.bytes(1) = table.bytes(1);
  CdxIndex index(contextFor(folder / "t.cdx", other), false);
  index.setRecordReader(other.source());
  // A tag that cannot be evaluated is still listed; the error comes only when it is used.
  ASSERT_EQ(index.tags().size(), 2u);
  try {
    // Asks in lower case for a tag created as DESCRIP, so the lookup has to ignore case for the
    // expected error to appear.
    index.tag("descrip").first();
    ADD_FAILURE() << "unusable tag was used";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.number(), static_cast<int>(ErrorNumber::BadExpression));
    EXPECT_NE(e.message().find("UPPER(DESCRIP)"), std::string::npos) << e.message();
  }
  std::uint32_t r = other.appendBlank();
  other.setText(r, "CODE", "zz");
  // Neither the append nor the rebuild may throw because of the unusable tag. CODE must then hold
  // both records, "ab12" as 1 and "zz" as 2.
  index.recordAppended(r, other.view(r));
  index.rebuild(other.source());
  EXPECT_EQ(index.tag("CODE").first(), std::optional<std::uint32_t>(1));
  EXPECT_EQ(index.tag("CODE").seek("zz"), std::optional<std::uint32_t>(2));
}

TEST(UnusableTag, AnotherCollationIsWalkedInStoredOrderButNotSearchedOrUpdated) {
  TempFolder folder;
  MemoryTable table = sampleTable();
  // Adds records 2, 3 and 4 behind the sample record, whose CODE is "ab12".
  for (const char* code : {"b", "a", "c"}) table.setText(table.appendBlank(), "CODE", code);
  auto path = folder / "t.cdx";
  {
    CdxIndex index(contextFor(path, table), true);
    index.createTag(tagSpec("CODE", "CODE"), table.source());
  }
  {
    // Opened for reading and writing without truncation, so only 7 bytes of the closed index
    // change. The keys stay as built, in byte order, under a collation name that no longer matches
    // MACHINE. The fixed offset relies on the layout of a new index with this single tag.
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(0x600 + 494);
    file.write("GENERAL", 7);
  }
  CdxIndex index(contextFor(path, table), false);
  TagOrder& tag = index.tag("CODE");
  std::vector<std::uint32_t> order;
  for (auto at = tag.first(); at; at = tag.after(*at, table.view(*at))) order.push_back(*at);
  // The order the tag was built in: "a" padded with blanks sorts before "ab12", then come "b" and
  // "c".
  EXPECT_EQ(order, (std::vector<std::uint32_t>{3, 1, 2, 4}));
  // Walking needs only the stored sequence, but a search compares keys, and byte comparison need
  // not follow another collation's order.
  EXPECT_THROW(tag.seek("a"), EngineError);
  std::uint32_t r = table.appendBlank();
  try {
    // An update must be refused for the same reason, as the place for the new key cannot be told,
    // and the error has to name the collation.
    index.recordAppended(r, table.view(r));
    ADD_FAILURE() << "a GENERAL tag was updated";
  } catch (const EngineError& e) {
    EXPECT_NE(e.message().find("GENERAL"), std::string::npos) << e.message();
  }
}

}  // namespace
}  // namespace voltrell::engine::cdx
