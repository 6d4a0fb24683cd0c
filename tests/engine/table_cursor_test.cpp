// Cursor moves in record order and in a tag's order: BOF/EOF as in xBase, deleted records
// skipped only while they are hidden, seek by full or leading key.

#include <gtest/gtest.h>

#include <set>

#include "engine/error.h"
#include "engine/table.h"
#include "support/test_support.h"

namespace voltrell::engine {
namespace {

// One cursor move and the position expected right after it. The cases fill the members by
// position, so their order matters.
struct Step {
  std::string op;  // "top", "bottom", "skip N", "go N"
  std::uint32_t recno;
  bool bof;
  bool eof;
};

// A table of `count` records, with the record numbers in `deleted` (counted from 1) marked as
// deleted, and the moves to run on it in sequence.
struct CursorCase {
  std::string name;
  bool hideDeleted;
  int count;
  std::set<int> deleted;
  std::vector<Step> steps;
};

// Runs one textual step; the number after "skip " may be negative. FAIL() leaves this function
// alone, so after an unknown step the caller still goes on to check the position.
void apply(Table& table, const std::string& op) {
  if (op == "top") return table.goTop();
  if (op == "bottom") return table.goBottom();
  if (op.rfind("skip ", 0) == 0) return table.skip(std::stoll(op.substr(5)));
  if (op.rfind("go ", 0) == 0)
    return table.go(static_cast<std::uint32_t>(std::stoul(op.substr(3))));
  FAIL() << "unknown step " << op;
}

// Each case gets its own folder, and the settings are reset afterwards so that hideDeleted does
// not carry over into the next case.
class Cursor : public ::testing::TestWithParam<CursorCase> {
 protected:
  void TearDown() override { engineSettings() = {}; }
  testing::TempDir dir;
};

TEST_P(Cursor, MovesAsXbaseDoes) {
  const CursorCase& c = GetParam();
  auto table = Table::create(dir / "T.DBF", {{"CODE", FieldType::Numeric, 3}});
  for (int i = 1; i <= c.count; ++i) {
    table->appendBlank();
    // CODE repeats the record number, so reading it later proves that the cursor loaded the record
    // it claims to be on.
    table->replace("CODE", static_cast<double>(i));
    if (c.deleted.count(i)) table->deleteRecord();
  }
  // Set after the records are written, so that hiding affects the moves and not the building of
  // the table.
  engineSettings().hideDeleted = c.hideDeleted;
  // The steps share one cursor: each starts where the one before it stopped, so they cannot be
  // reordered or removed singly.
  for (const Step& step : c.steps) {
    apply(*table, step.op);
    EXPECT_EQ(table->recno(), step.recno) << step.op;
    EXPECT_EQ(table->bof(), step.bof) << step.op;
    EXPECT_EQ(table->eof(), step.eof) << step.op;
    // At EOF recno is one past the last record and there is no row whose CODE could match it.
    if (!table->eof()) {
      EXPECT_EQ(table->number("CODE"), step.recno) << step.op;
    }
  }
}

// The cases pin down the edges. Running off the end gives count + 1 with EOF, so with five records
// "skip 10" stops at 6 and "skip -2" from there reaches 4. Running off the start stays on the
// first visible record with BOF set. With 1, 3 and 5 hidden, skips step between 2 and 4, yet "go
// 5" still lands on the hidden record. When no record is visible, both flags are set and recno is
// count + 1: 1 for the empty table, 4 for three hidden records.
INSTANTIATE_TEST_SUITE_P(Cases, Cursor,
                         ::testing::Values(CursorCase{"EmptyTable",
                                                      false,
                                                      0,
                                                      {},
                                                      {{"top", 1, true, true},
                                                       {"skip -1", 1, true, true},
                                                       {"bottom", 1, true, true},
                                                       {"skip 1", 1, true, true}}},
                                           CursorCase{"FiveRecords",
                                                      false,
                                                      5,
                                                      {},
                                                      {{"top", 1, false, false},
                                                       {"skip -1", 1, true, false},
                                                       {"skip 1", 2, false, false},
                                                       {"bottom", 5, false, false},
                                                       {"skip 1", 6, false, true},
                                                       {"skip -1", 5, false, false},
                                                       {"skip 10", 6, false, true},
                                                       {"skip -2", 4, false, false},
                                                       {"skip -10", 1, true, false},
                                                       {"go 3", 3, false, false},
                                                       {"skip 0", 3, false, false}}},
                                           CursorCase{"DeletedHidden",
                                                      true,
                                                      5,
                                                      {1, 3, 5},
                                                      {{"top", 2, false, false},
                                                       {"skip -1", 2, true, false},
                                                       {"skip 1", 4, false, false},
                                                       {"skip 1", 6, false, true},
                                                       {"bottom", 4, false, false},
                                                       {"go 5", 5, false, false},
                                                       {"skip -1", 4, false, false},
                                                       {"skip -1", 2, false, false}}},
                                           CursorCase{"DeletedShown",
                                                      false,
                                                      5,
                                                      {1, 3, 5},
                                                      {{"top", 1, false, false},
                                                       {"skip 2", 3, false, false},
                                                       {"bottom", 5, false, false}}},
                                           CursorCase{"EveryRecordHidden",
                                                      true,
                                                      3,
                                                      {1, 2, 3},
                                                      {{"top", 4, true, true},
                                                       {"bottom", 4, true, true},
                                                       {"skip -1", 4, true, true}}}),
                         [](const ::testing::TestParamInfo<CursorCase>& row) {
                           // The name becomes part of the test's name, so it must be unique and
                           // made of letters, digits or underscores.
                           return row.param.name;
                         });

TEST(CursorRange, GoOutsideTheRecordsIsRefused) {
  testing::TempDir dir;
  auto table = Table::create(dir / "T.DBF", {{"CODE", FieldType::Character, 3}});
  table->appendBlank();
  // The table has one record, so 0 and 2 are the nearest numbers on either side of the valid
  // range.
  for (std::uint32_t n : {0u, 2u}) {
    try {
      table->go(n);
      // Does not end the test, so the second number is tried even if the first was wrongly
      // accepted.
      ADD_FAILURE() << "go " << n;
    } catch (const EngineError& e) {
      EXPECT_EQ(e.number(), static_cast<int>(ErrorNumber::RecordOutOfRange));
    }
  }
  // A refused move must leave the cursor where the append put it.
  EXPECT_EQ(table->recno(), 1u);
}

// Fixture with six records whose key order differs from their record order: DD is 1, BB 2, EE 3,
// AA 4, CC 5 and BA 6. The tests rely on these numbers, and on two codes that share the leading B.
class TagCursor : public ::testing::Test {
 protected:
  void SetUp() override {
    table = Table::create(dir / "T.DBF",
                          {{"CODE", FieldType::Character, 4}, {"N", FieldType::Numeric, 2}});
    for (const char* code : {"DD", "BB", "EE", "AA", "CC", "BA"}) {
      table->appendBlank();
      table->replace("CODE", std::string(code));
    }
    table->createTag({"CODE", "CODE", "", false, false});
    // Given in lower case on purpose: tag names match without regard to case, and order() reports
    // the name as "CODE".
    table->setOrder("code");
  }
  void TearDown() override { engineSettings() = {}; }

  // Lists the codes in the current order and leaves the cursor at EOF, so a test must move it
  // before touching a record. CODE is padded to four characters and two are kept, so "A" shows up
  // as "A" and two spaces.
  std::string walk() {
    std::string seen;
    for (table->goTop(); !table->eof(); table->skip())
      seen += table->text("CODE").substr(0, 2) + " ";
    return seen;
  }

  testing::TempDir dir;
  std::unique_ptr<Table> table;
};

TEST_F(TagCursor, VisitsRecordsInKeyOrderAndSkipsHiddenDeleted) {
  EXPECT_EQ(table->order(), "CODE");
  EXPECT_EQ(walk(), "AA BA BB CC DD EE ");
  table->go(2);  // BB
  table->deleteRecord();
  engineSettings().hideDeleted = true;
  // BB drops out of the walk although it is merely marked as deleted and still stands in the
  // table.
  EXPECT_EQ(walk(), "AA BA CC DD EE ");
  table->goBottom();
  EXPECT_EQ(table->text("CODE").substr(0, 2), "EE");
  // Four visible records precede EE, so ten steps back run off the start and stop on AA with BOF
  // set.
  table->skip(-10);
  EXPECT_TRUE(table->bof());
  EXPECT_EQ(table->text("CODE").substr(0, 2), "AA");
}

TEST_F(TagCursor, SeekFindsFullOrLeadingKeyAndFailsToEof) {
  // The full key includes the padding to the field's width of four.
  EXPECT_TRUE(table->seek("CC  "));
  EXPECT_EQ(table->recno(), 5u);
  EXPECT_TRUE(table->seek("B"));
  EXPECT_EQ(table->recno(), 6u);  // BA before BB
  // BC would fall between BB and CC. A failed seek does not stop at the next key but goes to EOF,
  // which is 7 with six records.
  EXPECT_FALSE(table->seek("BC"));
  EXPECT_TRUE(table->eof());
  EXPECT_EQ(table->recno(), 7u);
  // The failed seek left the cursor at EOF, so it must be put on a record before the delete.
  table->seek("BA");
  table->deleteRecord();
  engineSettings().hideDeleted = true;
  // BA, the first key with a leading B, is now hidden; the seek must pass over it to BB in record
  // 2.
  EXPECT_TRUE(table->seek("B"));
  EXPECT_EQ(table->recno(), 2u);
}

TEST_F(TagCursor, WritesKeepTheTagInStep) {
  table->go(1);  // DD -> AB
  table->replace("CODE", std::string("AB"));
  // The new record is entered in the tag by the append and must move when its code is set; a stale
  // key would show as an extra or misplaced entry in the walk.
  table->appendBlank();
  table->replace("CODE", std::string("A"));
  EXPECT_EQ(walk(), "A  AA AB BA BB CC EE ");
  // An empty name returns to record order, where the changed record 1 is still first and the new
  // record 7 last.
  table->setOrder("");
  EXPECT_EQ(table->order(), "");
  EXPECT_EQ(walk(), "AB BB EE AA CC BA A  ");
}

// A walk in tag order reads the fields its key holds from the key, and the record only when
// another field is asked for: every value must be the record's own, in both directions and
// for ascending and descending tags, and a write to such a record must start from its bytes.
TEST(TagCursorKeyFields, ReadTheSameValuesAsTheRecord) {
  testing::TempDir dir;
  auto table = Table::create(dir / "K.DBF", {{"NAME", FieldType::Character, 6},
                                             {"EDATE", FieldType::Date, 8},
                                             {"NOTE", FieldType::Character, 5}});
  // What a record was given, kept in record order so that record n is rows[n - 1].
  struct Row {
    std::string name;
    Date edate;
    std::string note;
  };
  auto day = [](int y, int m, int d) { return *Date::fromYmd(y, m, d); };
  // Chosen for ties and blanks: two names occur twice, so the date decides between them, one date
  // is empty and one name is empty. Ascending order is 4, 2, 5, 3, 1.
  std::vector<Row> rows = {{"b", day(2024, 3, 1), "one"},
                           {"a b", Date(), "two"},
                           {"b", day(2023, 12, 31), ""},
                           {"", day(2024, 1, 2), "four"},
                           {"a b", day(1999, 9, 9), "five"}};
  for (const Row& row : rows)
    table->append({{"NAME", row.name}, {"EDATE", row.edate}, {"NOTE", row.note}});
  table->createTag({"UP", "NAME+DTOS(EDATE)", "", false, false});
  table->createTag({"DOWN", "NAME+DTOS(EDATE)", "", true, false});
  // Asks for the key's fields first and for NOTE, which no key holds, last; the other way round
  // the record would already be loaded when NAME and EDATE are read. Text is compared padded to
  // the field's width. `rows` is captured by reference, so later changes to it count.
  auto expectRecordValues = [&] {
    const Row& row = rows[table->recno() - 1];
    EXPECT_EQ(table->text("NAME"), (row.name + "      ").substr(0, 6)) << table->recno();
    EXPECT_EQ(table->date("EDATE"), row.edate) << table->recno();
    EXPECT_EQ(table->text("EDATE"), row.edate.dtos()) << table->recno();
    EXPECT_FALSE(table->isNull("NAME"));
    EXPECT_EQ(table->text("NOTE"), (row.note + "     ").substr(0, 5)) << table->recno();
  };
  for (const char* tag : {"UP", "DOWN"}) {
    table->setOrder(tag);
    std::size_t visited = 0;
    for (table->goTop(); !table->eof(); table->skip(), ++visited) expectRecordValues();
    // Skipping back from the first record leaves the cursor on it with BOF set, so the flag ends
    // the loop and not the record number.
    for (table->goBottom(); !table->bof(); table->skip(-1)) {
      EXPECT_FALSE(table->deleted());
      // Three characters are enough, as no name in `rows` is longer.
      EXPECT_EQ(std::get<std::string>(table->get("NAME")).substr(0, 3),
                (rows[table->recno() - 1].name + "   ").substr(0, 3));
    }
    EXPECT_EQ(visited, rows.size()) << tag;
  }
  table->setOrder("UP");
  table->goTop();
  table->skip(2);  // "a b" of 1999, read from the key only
  // Stops the test here if the position is wrong, since the write and the change to rows[4] below
  // both assume record 5.
  ASSERT_EQ(table->recno(), 5u);
  // EDATE and NOTE are not given, so the write has to take them from the stored record; the walk
  // below finds "five" missing if it does not.
  table->replace("NAME", std::string("z"));
  rows[4].name = "z";
  std::vector<std::uint32_t> order;
  for (table->goTop(); !table->eof(); table->skip()) {
    expectRecordValues();
    order.push_back(table->recno());
  }
  // The renamed record 5 moves from third place to last, behind both "b" records; the others keep
  // their order.
  EXPECT_EQ(order, (std::vector<std::uint32_t>{4, 2, 3, 1, 5}));
}

}  // namespace
}  // namespace voltrell::engine
