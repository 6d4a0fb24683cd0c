// The register's procedures on a real database: the test summary, find in the three orders,
// deleting an appliance, saving its comments, and the working copy TMPEVENT.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "common/date_text.h"
#include "common/memo_text.h"
#include "projects/project/project_test_support.h"
#include "register/asset_comments.h"
#include "register/asset_deletion.h"
#include "register/asset_events.h"
#include "register/asset_find.h"
#include "register/test_copy.h"
#include "register_test_support.h"
#include "store/conversions.h"

using namespace voltrell;
using namespace voltrell::registers;
using namespace voltrell::registers::testing;
namespace f = store::fields;

namespace {

// Runs the register's procedures on a fresh database whose appliance and test tables are opened
// for each test. A test adds rows, chooses an order and a current record, calls one procedure and
// then checks its result together with where the tables stand, since the callers go on from that
// position. FindInOrder adds parameters to this fixture, and TestCopy adds a temporary folder for
// the working copy. standOn changes the order of the appliance table, so a test that needs another
// order sets it afterwards.
class RegisterProcedures : public ::testing::Test {
 protected:
  void SetUp() override {
    common::setDateOrderInForce(common::DateOrder::British);
    assets_ = db_.open(store::POPASSET);
    events_ = db_.open(store::POPEVENT);
  }
  // One test switches to American dates, and the setting outlives the fixture object, so it is put
  // back here for whatever runs next.
  void TearDown() override { common::setDateOrderInForce(common::DateOrder::British); }

  // At the end of the table there is no record to read, so the answer is empty; otherwise it is
  // the number without its padding, such as "3".
  std::string currentCode() const {
    return assets_->eof() ? "" : store::trimmed(assets_->text(f::CODE));
  }
  // Seeking a number needs the number order, so POPASS1 stays in force on return. A failed
  // assertion leaves only this helper and not the test that called it.
  void standOn(int code) {
    assets_->setOrder(store::POPASS1);
    ASSERT_TRUE(assets_->seek(number10(code)));
  }

  // Declared before the tables so that it is destroyed after them, when they no longer use its
  // files.
  projects::testing::ProjectDatabase db_;
  std::unique_ptr<engine::Table> assets_;
  std::unique_ptr<engine::Table> events_;
};

TEST_F(RegisterProcedures, SummaryListsTestsNewestFirstInFixedColumns) {
  // The rows go in out of date order, so the newest-first listing cannot come from the order in
  // which they were added.
  addTest(*events_, {.asset = 1,
                     .edate = ymd(2024, 3, 1),
                     .worker = "A TESTER WITH A VERY LONG NAME",
                     .renew = ymd(2025, 3, 1),
                     .refno = "      0002"});
  addTest(*events_,
          {.asset = 1, .edate = ymd(2023, 3, 1), .worker = "JO", .renew = ymd(2024, 3, 1)});
  addTest(*events_, {.asset = 1, .edate = ymd(2025, 3, 1), .worker = "SAM", .renew = {}});
  // Appliance 10 begins with the digit 1 but must stay out of the summary of appliance 1; the full
  // ten-character number is what tells them apart.
  addTest(*events_, {.asset = 10, .edate = ymd(2025, 6, 1), .worker = "NOT THIS ONE"});
  addTest(*events_, {.asset = 2, .edate = ymd(2022, 6, 1), .worker = "NOR THIS"});

  // The columns are a date of 10, a name of 20 and a date of 10, with one blank between them. "A
  // TESTER WITH A VERY" is exactly 20 characters, so the rest of the name is cut. SAM has no next
  // date: 17 blanks fill the name, one separates and ten stand for the date, 28 in all.
  EXPECT_EQ(GETASSETEVENTS(*events_, number10(1)).toStdString(),
            std::string("Date       Tested by            Next Test\r\n") + "01/03/2025 SAM" +
                std::string(28, ' ') + "\r\n" +
                "01/03/2024 A TESTER WITH A VERY 01/03/2025\r\n"
                "01/03/2023 JO                   01/03/2024\r\n");
  // The summary follows the date order in force when it is called, so 13 January now prints as
  // 01/13/2024.
  common::setDateOrderInForce(common::DateOrder::American);
  addTest(*events_,
          {.asset = 3, .edate = ymd(2024, 1, 13), .worker = "JO", .renew = ymd(2024, 7, 13)});
  EXPECT_EQ(GETASSETEVENTS(*events_, number10(3)).toStdString(),
            "Date       Tested by            Next Test\r\n"
            "01/13/2024 JO                   07/13/2024\r\n");
  // Without tests there is no heading either; the whole text is empty.
  EXPECT_TRUE(GETASSETEVENTS(*events_, number10(4)).isEmpty());
}

TEST_F(RegisterProcedures, SummaryAndChecksLeaveTheTestTableWhereItStood) {
  addTest(*events_, {.asset = 1, .edate = ymd(2024, 3, 1), .refno = "      0001"});
  addTest(*events_, {.asset = 1, .edate = ymd(2025, 3, 1), .refno = "      0007"});
  addTest(*events_, {.asset = 2, .edate = ymd(2025, 3, 1), .refno = "      0003"});
  // The order and record set here must survive the five calls below, although those calls have to
  // look up other appliances.
  events_->setOrder(store::POPEVNT2);
  events_->go(3);
  GETASSETEVENTS(*events_, number10(1));
  EXPECT_TRUE(hasTests(*events_, number10(2)));
  EXPECT_FALSE(hasTests(*events_, number10(9)));
  // Both tests belong to appliance 1, and the reference of the later date, 2025, is the one
  // returned. Without tests the answer is ten blanks, the width of the field, and not an empty
  // string.
  EXPECT_EQ(latestTestRefno(*events_, number10(1)), "      0007");
  EXPECT_EQ(latestTestRefno(*events_, number10(9)), std::string(10, ' '));
  EXPECT_EQ(events_->order(), store::POPEVNT2);
  EXPECT_EQ(events_->recno(), 3u);
  // The end of the table is a position too: skipping past the last record sets it, and the summary
  // must return there and not to some record.
  events_->goBottom();
  events_->skip(1);
  GETASSETEVENTS(*events_, number10(1));
  EXPECT_TRUE(events_->eof());
}

struct FindCase {
  const char* name;
  RegisterOrder order;
  const char* typed;
  int found;  // the appliance current afterwards; 0: it stays on the one it stood on (5)
};

// RegisterProcedures is already a ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in that base a second time.
class FindInOrder : public RegisterProcedures, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindInOrder, FirstMatchInTheOrderBecomesCurrent) {
  addAsset(*assets_, {.code = 1, .descrip = "KETTLE", .serialno = "S200", .refno = "      0041"});
  addAsset(*assets_, {.code = 2, .descrip = "DRILL", .serialno = "S100", .refno = "      0001"});
  addAsset(*assets_, {.code = 3, .descrip = "KETTLE", .serialno = "A900", .refno = "     10000"});
  addAsset(*assets_, {.code = 4, .descrip = "KEYBOARD", .serialno = "S150", .refno = "ABCDE"});
  addAsset(*assets_, {.code = 5, .descrip = "TOASTER", .serialno = "T1", .refno = ""});
  // Appliance 5 is the starting point because no case expects to find it, so ending on 5 can only
  // mean that the position was kept.
  standOn(5);
  const FindCase& c = GetParam();
  // The table is already in the order passed to findAsset, and the last check expects the same
  // order afterwards.
  assets_->setOrder(tagOf(c.order));
  EXPECT_EQ(findAsset(*assets_, c.order, QString::fromUtf8(c.typed)), c.found != 0);
  EXPECT_EQ(currentCode(), std::to_string(c.found != 0 ? c.found : 5));
  EXPECT_EQ(assets_->order(), tagOf(c.order));
}

// "K" fits both kettles and the keyboard; the expected 3 is the kettle with serial A900, although
// 1 has the lower number. References are matched from their first character after the padding:
// "004" finds 0041, while "1" passes over 0001 and finds 10000. Blanks around the typed text are
// ignored, and blanks alone give the first appliance in the order. Eleven characters cannot fit a
// ten-character reference, so that case matches nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindInOrder,
    ::testing::Values(
        FindCase{"description_letter", RegisterOrder::Description, "K", 3},
        FindCase{"description_word", RegisterOrder::Description, "KEY", 4},
        FindCase{"description_with_blanks_around", RegisterOrder::Description, "  DRI ", 2},
        FindCase{"description_no_match", RegisterOrder::Description, "Z", 0},
        FindCase{"description_lower_case_is_another_key", RegisterOrder::Description, "kettle", 0},
        FindCase{"description_empty_is_first", RegisterOrder::Description, "   ", 2},
        FindCase{"serial_prefix", RegisterOrder::SerialNumber, "S1", 2},
        FindCase{"serial_exact", RegisterOrder::SerialNumber, "S150", 4},
        FindCase{"serial_no_match", RegisterOrder::SerialNumber, "B", 0},
        FindCase{"reference_four_digits", RegisterOrder::Reference, "0001", 2},
        FindCase{"reference_leading_part", RegisterOrder::Reference, "004", 1},
        FindCase{"reference_first_in_order", RegisterOrder::Reference, "00", 2},
        FindCase{"reference_beyond_9999", RegisterOrder::Reference, "1", 3},
        FindCase{"reference_left_aligned", RegisterOrder::Reference, "AB", 4},
        FindCase{"reference_no_match", RegisterOrder::Reference, "0002", 0},
        FindCase{"reference_too_long", RegisterOrder::Reference, "00000000001", 0},
        FindCase{"character_outside_code_page", RegisterOrder::Description,
                 "\xe2\x82\xac\xe2\x98\x83", 0}),
    [](const ::testing::TestParamInfo<FindCase>& row) { return std::string(row.param.name); });

TEST_F(RegisterProcedures, DeleteRefusesAnApplianceWithTestsAndMovesToThePreviousOne) {
  addAsset(*assets_, {.code = 1, .descrip = "AXE"});
  addAsset(*assets_, {.code = 2, .descrip = "BLENDER"});
  addAsset(*assets_, {.code = 3, .descrip = "CLOCK"});
  addAsset(*assets_, {.code = 4, .descrip = "DRILL"});
  // This single test is what protects appliance 3 from deletion.
  addTest(*events_, {.asset = 3, .edate = ymd(2024, 1, 1)});

  standOn(3);
  // standOn left the number order in force, and the neighbour that becomes current after a
  // deletion depends on the order, so the description order is set again.
  assets_->setOrder(store::POPASS2);
  EXPECT_EQ(deleteCurrentAsset(*assets_, *events_), DeleteOutcome::TestsExist);
  EXPECT_EQ(currentCode(), "3");
  EXPECT_FALSE(assets_->deleted());

  standOn(4);
  assets_->setOrder(store::POPASS2);
  EXPECT_EQ(deleteCurrentAsset(*assets_, *events_), DeleteOutcome::Deleted);
  // DRILL was last in the order, so the one before it, CLOCK, becomes current.
  EXPECT_EQ(currentCode(), "3");
  // Going to a record by its number reaches deleted records as well, so the mark can be read here.
  assets_->go(4);
  EXPECT_TRUE(assets_->deleted());

  standOn(1);
  assets_->setOrder(store::POPASS2);
  EXPECT_EQ(deleteCurrentAsset(*assets_, *events_), DeleteOutcome::Deleted);
  EXPECT_EQ(currentCode(), "2");  // the new first

  // Moves past the last record, where there is no appliance to delete.
  assets_->goBottom();
  assets_->skip(1);
  EXPECT_EQ(deleteCurrentAsset(*assets_, *events_), DeleteOutcome::NothingCurrent);
  assets_->goTop();
  // The walk passes over deleted records, so only the two appliances that were kept appear.
  std::vector<std::string> left;
  for (; !assets_->eof(); assets_->skip(1)) left.push_back(currentCode());
  EXPECT_EQ(left, (std::vector<std::string>{"2", "3"}));
}

TEST_F(RegisterProcedures, CommentsAreStoredEscapedUnlessAnotherWorkstationChangedThem) {
  addAsset(*assets_, {.code = 1, .descrip = "KETTLE", .comments = "line one\r\nit's \"hot\""});
  standOn(1);
  // This is the stored text as it was when the box was filled; saveComments compares it with the
  // table later to notice a change made elsewhere.
  const QString shown = storedComments(*assets_);
  // The row was written with plain line breaks and quotes, and decoding leaves such text as it is.
  EXPECT_EQ(common::UNCODETEXT(shown), QStringLiteral("line one\r\nit's \"hot\""));

  // Left without typing: rewritten in the normalised escaped form.
  EXPECT_TRUE(saveComments(*assets_, common::UNCODETEXT(shown), shown, false));
  // The escaped form ends with a line break that the original lacked, so a save without typing can
  // still change the stored text.
  EXPECT_EQ(store::trimmed(assets_->text(f::COMMENTS)),
            "line one%/C%%/N%it%/L%s %/Q%hot%/Q%%/C%%/N%");

  // Another workstation writes new comments while the box shows the old ones.
  const QString before = storedComments(*assets_);
  {
    auto other = db_.open(store::POPASSET);
    other->go(assets_->recno());
    // Written through a second table object, so "before" no longer equals what is stored.
    other->replace(f::COMMENTS, engine::Value(std::string("NEW%/C%%/N%")));
  }
  // The last argument says whether the user typed. Without typing, a difference between "before"
  // and the stored text makes the save return false and write nothing, which keeps the other
  // workstation's comments.
  EXPECT_FALSE(saveComments(*assets_, common::UNCODETEXT(before), before, false));
  EXPECT_EQ(assets_->text(f::COMMENTS), "NEW%/C%%/N%");
  // What the user typed goes in whatever was stored.
  EXPECT_TRUE(saveComments(*assets_, QStringLiteral("typed"), before, true));
  EXPECT_EQ(assets_->text(f::COMMENTS), "typed%/C%%/N%");
}

class TestCopy : public RegisterProcedures {
 protected:
  // The defaulted comparison lets a test compare the whole copy with a list of rows, order
  // included.
  struct Row {
    std::string assetno;
    engine::Date edate;
    std::string refno;
    std::string comments;
    bool flag;
    bool operator==(const Row&) const = default;
  };
  // Opens the copy anew at each call and reads it in its own TMPEVENT order, so the row order
  // checked is the one that order gives. The table object is gone on return, before the next
  // makeTestCopy replaces the file.
  std::vector<Row> copied() const {
    auto copy =
        engine::Table::open(store::nativePath(temp_.path() + QStringLiteral("/TMPEVENT.DBF")));
    copy->setOrder(store::TMPEVENT);
    std::vector<Row> rows;
    for (copy->goTop(); !copy->eof(); copy->skip(1)) {
      rows.push_back({copy->text(f::ASSETNO), copy->date(f::EDATE),
                      store::trimmed(copy->text(f::REFNO)), copy->text(f::COMMENTS),
                      copy->logical(f::FLAG)});
    }
    return rows;
  }
  // makeTestCopy is given the folder with its closing separator.
  QString tempdir() const { return temp_.path() + QLatin1Char('/'); }
  QTemporaryDir temp_;
};

TEST_F(TestCopy, TheAppliancesTestsAreCopiedNewestFirstWithOnlyTheNewestFlaggedForThePreview) {
  // The flag is set on a test that is not the newest, so the preview has to clear this one as well
  // as set another.
  addTest(*events_, {.asset = 1,
                     .edate = ymd(2024, 3, 1),
                     .refno = "      0002",
                     .comments = "B%/C%%/N%",
                     .flag = true});
  addTest(*events_, {.asset = 1, .edate = ymd(2023, 3, 1), .refno = "      0001"});
  addTest(*events_, {.asset = 1, .edate = ymd(2025, 3, 1), .refno = "      0003"});
  addTest(*events_, {.asset = 2, .edate = ymd(2025, 3, 1), .refno = "      0009"});
  events_->setOrder(store::POPEVNT2);
  events_->go(2);

  // The result is the number of tests copied, here the three of appliance 1; the test of appliance
  // 2 is left out.
  EXPECT_EQ(makeTestCopy(tempdir(), *events_, number10(1), TestCopyUse::Preview), 3);
  const std::string one = number10(1);
  EXPECT_EQ(copied(), (std::vector<Row>{{one, ymd(2025, 3, 1), "0003", "", true},
                                        {one, ymd(2024, 3, 1), "0002", "B%/C%%/N%", false},
                                        {one, ymd(2023, 3, 1), "0001", "", false}}));
  EXPECT_EQ(events_->order(), store::POPEVNT2);
  EXPECT_EQ(events_->recno(), 2u);

  // For the test list the rows keep their flags, and the earlier copy is replaced.
  EXPECT_EQ(makeTestCopy(tempdir(), *events_, number10(2), TestCopyUse::TestList), 1);
  // Only one row is left, so the three of the earlier copy were removed and not added to.
  EXPECT_EQ(copied(), (std::vector<Row>{{number10(2), ymd(2025, 3, 1), "0009", "", false}}));
  EXPECT_EQ(makeTestCopy(tempdir(), *events_, number10(1), TestCopyUse::TestList), 3);
  // Row 1 is the test of 2024 with its own flag, which also shows that the preview changed flags
  // in the copy and not in the register.
  EXPECT_TRUE(copied().at(1).flag);
}

TEST_F(TestCopy, AnApplianceWithoutTestsGetsOnePlaceholderRowForThePreviewAndNoneForTheList) {
  // The result counts tests and not rows: it is 0 although the placeholder was written. A caller
  // cannot tell from it whether the copy is empty.
  EXPECT_EQ(makeTestCopy(tempdir(), *events_, number10(7), TestCopyUse::Preview), 0);
  // The placeholder carries the appliance's number and nothing else, not even the flag that the
  // newest test would get.
  EXPECT_EQ(copied(), (std::vector<Row>{{number10(7), engine::Date{}, "", "", false}}));
  EXPECT_EQ(makeTestCopy(tempdir(), *events_, number10(7), TestCopyUse::TestList), 0);
  EXPECT_TRUE(copied().empty());
}

}  // namespace
