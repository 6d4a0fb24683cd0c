// Test values and reference numbers: GETNEXTREFNO over registers of different greatest
// references, the save checks in their order, the defaults from the register's last test,
// and a test written over the one of its date or beside it.
#include "events/test_record.h"

#include <gtest/gtest.h>

#include "events/reference_numbers.h"
#include "register/register_fixture.h"
#include "store/conversions.h"

namespace voltrell::events {
namespace {

using registers::testing::number10;
using registers::testing::padded;
using registers::testing::Register;
using registers::testing::ymd;
namespace f = store::fields;

struct ReferenceCase {
  const char* name;
  // Written at the field's full width of ten, leading blanks included, because those blanks take
  // part in the comparison of keys.
  std::vector<std::string> references;  // one appliance each, numbered from 1
  const char* next;
};

class NextReference : public ::testing::TestWithParam<ReferenceCase> {};

// The greatest reference is the greatest as text, not as a number. The order and record set
// beforehand must be the same after the call, so a caller can ask for a number without losing its
// place.
TEST_P(NextReference, FollowsTheGreatestKey) {
  Register reg;
  int code = 0;
  for (const std::string& refno : GetParam().references) {
    ++code;
    reg.addAppliance(number10(code), "S" + std::to_string(code), "M", "KETTLE", refno);
  }
  reg.assets->setOrder(store::POPASS3);
  reg.assets->goTop();
  const std::uint32_t standing = reg.assets->recno();
  EXPECT_EQ(GETNEXTREFNO(*reg.assets).toStdString(), std::string(GetParam().next));
  EXPECT_EQ(reg.assets->order(), store::POPASS3);
  EXPECT_EQ(reg.assets->recno(), standing);
}

// A blank sorts before a digit and a digit before a letter. So "      0099" is above "       100",
// which has one more leading blank, and the next is 0100 although 100 is in use. "     ABCDE" is
// above "      0041" but is no number, so counting starts again at 0001. Going from 9999 to 10000
// takes up one leading blank, which keeps the width at ten.
INSTANTIATE_TEST_SUITE_P(
    Registers, NextReference,
    ::testing::Values(
        ReferenceCase{"empty", {}, "      0001"},
        ReferenceCase{"every reference blank", {"", ""}, "      0001"},
        ReferenceCase{"0041", {"      0007", "      0041", ""}, "      0042"},
        ReferenceCase{"typed ABCDE above", {"      0041", "     ABCDE"}, "      0001"},
        ReferenceCase{"9999", {"      9999"}, "     10000"},
        ReferenceCase{"past 9999", {"      9999", "     10000"}, "     10001"},
        ReferenceCase{"typed with fewer digits", {"       100", "      0099"}, "      0100"}),
    registers::testing::CaseName());

// The text is trimmed and then padded on the left to ten characters: "12" gets eight blanks before
// it, and the zeros of "0001" stay. A blank reference becomes ten blanks, not an empty string.
TEST(AlignedReference, DropsOuterBlanksAndRightAligns) {
  EXPECT_EQ(alignedReference(QStringLiteral("12")), QStringLiteral("        12"));
  EXPECT_EQ(alignedReference(QStringLiteral(" A1   ")), QStringLiteral("        A1"));
  EXPECT_EQ(alignedReference(QStringLiteral("      0001")), QStringLiteral("      0001"));
  EXPECT_EQ(alignedReference(QStringLiteral("   ")), QStringLiteral("          "));
}

// A set of values that passes the save checks, for tests to alter one at a time. N/A counts as a
// result; refno, period, renew and comments are left for the tests that need them.
TestValues complete() {
  TestValues values;
  values.worker = QStringLiteral("J SMITH");
  values.visualTest = QStringLiteral("PASS");
  values.earthBond = QStringLiteral("PASS");
  values.continuity = QStringLiteral("N/A");
  values.insulation = QStringLiteral(">20MOHM");
  values.operation = QStringLiteral("PASS");
  values.edate = ymd(2024, 3, 15);
  return values;
}

TEST(SaveChecks, StopAtTheFirstMissingValueInTheirOrder) {
  struct Case {
    QString TestValues::*cleared;  // besides those cleared before it in the list
    TestRefusal refusal;
  };
  // Clearing the fields from the last checked to the first: each time the earliest one
  // cleared is the one reported.
  const Case cases[] = {
      {&TestValues::operation, TestRefusal::OperationMissing},
      {&TestValues::insulation, TestRefusal::InsulationMissing},
      {&TestValues::continuity, TestRefusal::ContinuityMissing},
      {&TestValues::earthBond, TestRefusal::EarthBondMissing},
      {&TestValues::visualTest, TestRefusal::VisualTestMissing},
      {&TestValues::worker, TestRefusal::WorkerMissing},
  };
  TestValues values = complete();
  // Neither of these two is required: the save is accepted with both empty.
  values.other.clear();
  values.refno.clear();
  EXPECT_EQ(checkTestSave(QStringLiteral("KETTLE"), values), TestRefusal::None);
  for (const Case& c : cases) {
    // Blanks count as missing. Cleared fields stay cleared, so in the second pass both operation
    // and insulation are blank and insulation, checked earlier, is the one reported.
    values.*c.cleared = QStringLiteral("   ");
    EXPECT_EQ(checkTestSave(QStringLiteral("KETTLE"), values), c.refusal);
  }
  // All six results are blank by now, and the description still comes first.
  EXPECT_EQ(checkTestSave(QStringLiteral("  "), values), TestRefusal::DescriptionMissing);
  values.edate = engine::Date();  // without a test date only the description counts
  EXPECT_EQ(checkTestSave(QStringLiteral("KETTLE"), values), TestRefusal::None);
  EXPECT_EQ(checkTestSave(QString(), values), TestRefusal::DescriptionMissing);
}

// The whole text is compared, so a change of wording in a message has to be made here as well.
TEST(SaveChecks, EachRefusalHasItsMessage) {
  EXPECT_EQ(refusalText(TestRefusal::DescriptionMissing),
            QStringLiteral("You must complete the description of the Appliance"));
  EXPECT_EQ(refusalText(TestRefusal::WorkerMissing),
            QStringLiteral("You must complete the Name of the person conducting the test"));
  EXPECT_EQ(refusalText(TestRefusal::VisualTestMissing),
            QStringLiteral("You must complete the result of the visual test"));
  EXPECT_EQ(refusalText(TestRefusal::EarthBondMissing),
            QStringLiteral("You must complete the result of the Earth Bond test"));
  EXPECT_EQ(refusalText(TestRefusal::ContinuityMissing),
            QStringLiteral("You must complete the result of the P.N Fuse Continuity test"));
  EXPECT_EQ(refusalText(TestRefusal::InsulationMissing),
            QStringLiteral("You must complete the result of the Insulation test"));
  EXPECT_EQ(refusalText(TestRefusal::OperationMissing),
            QStringLiteral("You must complete the result of the Load / Operation test"));
}

// Record 1 has the newest date, record 2 the oldest and record 3 is deleted. Record 2 must be
// chosen, which neither the greatest date nor the plain last record would give.
TEST(LastTestResults, ComeFromTheLastLiveRecordInStorageOrder) {
  Register reg;
  // With no test stored yet, the defaults are blank and the call does not fail.
  EXPECT_TRUE(lastTestResults(*reg.events).worker.isEmpty());
  reg.addTest(number10(2), ymd(2025, 1, 1), "NEWEST DATE");
  reg.addTest(number10(1), ymd(2020, 1, 1), "ADDED LAST");
  reg.addTest(number10(1), ymd(2021, 1, 1), "DELETED");
  // Deletes the test just added, which is still the current record.
  reg.events->deleteRecord();
  reg.events->setOrder(store::POPEVNT1);
  reg.events->goTop();
  const std::uint32_t standing = reg.events->recno();
  const TestValues last = lastTestResults(*reg.events);
  EXPECT_EQ(last.worker.trimmed(), QStringLiteral("ADDED LAST"));
  EXPECT_EQ(last.insulation.trimmed(), QStringLiteral(">20MOHM"));
  EXPECT_EQ(last.continuity.trimmed(), QStringLiteral("N/A"));
  // The date is not carried over with the results, so a new test has to be given its own.
  EXPECT_TRUE(last.edate.isEmpty());
  EXPECT_EQ(reg.events->order(), store::POPEVNT1);
  EXPECT_EQ(reg.events->recno(), standing);
}

// The result is true when a test was overwritten and false when one was added. In both cases the
// table is left on the record written, which the checks after each call rely on.
TEST(SaveTestOfDate, OverwritesTheTestOfThatDateAndAddsAnother) {
  Register reg;
  reg.addTest(number10(1), ymd(2024, 3, 15), "OLD TESTER", "      0001");
  reg.addTest(number10(2), ymd(2024, 3, 16), "OTHER APPLIANCE");
  TestValues values = complete();
  values.refno = QStringLiteral("      0002");
  values.period = 12;
  values.renew = ymd(2025, 3, 15);
  values.comments = QStringLiteral("Use the \"long\" lead");
  EXPECT_TRUE(saveTestOfDate(*reg.events, QString::fromStdString(number10(1)), values));
  // Still two records: the new values went into record 1 and nothing was appended.
  EXPECT_EQ(reg.events->recordCount(), 2u);
  EXPECT_EQ(reg.events->recno(), 1u);
  EXPECT_EQ(store::trimmed(reg.events->text(f::WORKER)), "J SMITH");
  EXPECT_EQ(reg.events->text(f::REFNO), "      0002");
  EXPECT_EQ(reg.events->number(f::PERIOD), 12.0);
  EXPECT_EQ(reg.events->date(f::RENEW), ymd(2025, 3, 15));
  // Comments are stored encoded: a double quote becomes %/Q%, and %/C%%/N% follows the last word.
  EXPECT_EQ(reg.events->text(f::COMMENTS), "Use the %/Q%long%/Q% lead%/C%%/N%");
  EXPECT_FALSE(reg.events->logical(f::FLAG));

  values.edate = ymd(2024, 3, 16);  // appliance 2's date, not appliance 1's
  // A test matches by appliance and date together. Appliance 2's test of 16 March is therefore no
  // match for appliance 1, and a third record is appended.
  EXPECT_FALSE(saveTestOfDate(*reg.events, QString::fromStdString(number10(1)), values));
  EXPECT_EQ(reg.events->recordCount(), 3u);
  EXPECT_EQ(reg.events->text(f::ASSETNO), number10(1));
  EXPECT_EQ(reg.events->date(f::EDATE), ymd(2024, 3, 16));
  // Record 2 has the same date and must have kept its own worker.
  reg.events->go(2);
  EXPECT_EQ(store::trimmed(reg.events->text(f::WORKER)), "OTHER APPLIANCE");
}

// The result has the opposite sense to saveTestOfDate: true means a test was added, false that one
// was already there and was left as it was.
TEST(AddTestOfDate, AddsOnlyWhenTheApplianceHasNoTestThatDate) {
  Register reg;
  reg.addTest(number10(1), ymd(2024, 3, 15), "FIRST");
  reg.addTest(number10(2), ymd(2024, 3, 16), "OTHER APPLIANCE");
  // An order and a record chosen beforehand, to see what the call does to the table's place.
  reg.events->setOrder(store::POPEVNT2);
  reg.events->go(1);
  TestValues values = complete();
  values.worker = QStringLiteral("SECOND");

  values.edate = ymd(2024, 3, 15);  // appliance 1 has a test that day
  EXPECT_FALSE(addTestOfDate(*reg.events, QString::fromStdString(number10(1)), values));
  EXPECT_EQ(reg.events->recordCount(), 2u);
  // A refused add puts back both the order and the record the table stood on.
  EXPECT_EQ(reg.events->order(), store::POPEVNT2);
  EXPECT_EQ(reg.events->recno(), 1u);
  EXPECT_EQ(store::trimmed(reg.events->text(f::WORKER)), "FIRST");

  values.edate = ymd(2024, 3, 16);  // only appliance 2 has a test that day
  EXPECT_TRUE(addTestOfDate(*reg.events, QString::fromStdString(number10(1)), values));
  EXPECT_EQ(reg.events->recordCount(), 3u);
  EXPECT_EQ(reg.events->order(), store::POPEVNT2);
  // After a successful add the order is put back too, but the table stands on the new record 3,
  // not on record 1 where it was.
  EXPECT_EQ(reg.events->recno(), 3u);
  EXPECT_EQ(reg.events->text(f::ASSETNO), number10(1));
  EXPECT_EQ(store::trimmed(reg.events->text(f::WORKER)), "SECOND");
}

}  // namespace
}  // namespace voltrell::events
