// The appliance records: GETNEXTASSETNO over registers of different highest numbers, the
// look-up by serial number and manufacturer, and the saves of the add and edit windows.
#include "register/appliance_record.h"

#include <gtest/gtest.h>

#include <vector>

#include "register/register_fixture.h"
#include "store/conversions.h"

namespace voltrell::registers {
namespace {

using testing::number10;
using testing::Register;
namespace f = store::fields;

// Tests the appliance record functions against a fresh database on disk. The tests build a
// Register where they need a table, add appliances through it, set an order and a position, and
// then call the function under test on the open POPASSET table. Afterwards they read back the
// stored fields and also the order and the current record, because the windows that call these
// functions depend on both. Numbers are compared as full ten-character right-aligned text, so an
// error in the padding fails a test too.
struct NumberCase {
  const char* name;
  std::vector<std::string> codes;  // appliances held; a code starting "-" is added then deleted
  const char* next;
};

class NextAssetNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NextAssetNumber, IsOneMoreThanTheHighestLiveNumber) {
  Register reg;
  for (const std::string& code : GetParam().codes) {
    // A code such as "-42" is stored as 42 and deleted at once; deleteRecord acts on the current
    // record, so this relies on the append leaving the new record current.
    const bool deleted = code.starts_with('-');
    const std::string text = deleted ? code.substr(1) : code;
    // The text must be ten characters at most, since a longer one would make the unsigned
    // subtraction wrap round. Putting "S" before the code gives the appliances different serial
    // numbers.
    reg.addAppliance(std::string(10 - text.size(), ' ') + text, "S" + code, "M");
    if (deleted) reg.assets->deleteRecord();
  }
  // An order other than the number order and a known position are set first, so that the checks
  // after the call can show both were put back.
  reg.assets->setOrder(store::POPASS2);
  reg.assets->goTop();
  const std::uint32_t standing = reg.assets->recno();
  EXPECT_EQ(GETNEXTASSETNO(*reg.assets).toStdString(), std::string(GetParam().next));
  EXPECT_EQ(reg.assets->order(), store::POPASS2);
  EXPECT_EQ(reg.assets->recno(), standing);
}

// Padding on the left makes text order follow numeric order, so 9999 ranks above 12 and gives
// 10000. A deleted 42 does not count: 41 is the highest live number and 42 is given again. "ABCDE"
// sorts above "5" because a letter meets a blank, and as it is no number the count starts again at
// 1.
INSTANTIATE_TEST_SUITE_P(
    Registers, NextAssetNumber,
    ::testing::Values(NumberCase{"empty", {}, "         1"},
                      NumberCase{"up to 41", {"1", "2", "41", "7"}, "        42"},
                      NumberCase{"42 deleted", {"41", "-42"}, "        42"},
                      NumberCase{"9999", {"9999", "12"}, "     10000"},
                      NumberCase{"greatest not a number", {"5", "ABCDE"}, "         1"}),
    testing::CaseName());

ApplianceDetails details(const char* serial, const char* maker, const char* description) {
  ApplianceDetails d;
  d.serialNo = QString::fromLatin1(serial);
  d.manufact = QString::fromLatin1(maker);
  d.descrip = QString::fromLatin1(description);
  d.supplier = QStringLiteral("ARGOS");
  d.acquired = testing::ymd(2023, 5, 1);
  // A line break and both kinds of quote are included because these are the characters that are
  // escaped in the stored comments.
  d.comments = QStringLiteral("Keep dry\r\nIt's \"old\"");
  return d;
}

TEST(SaveAppliance, NumbersNewPairsAndUpdatesAHeldPairKeepingItsNumber) {
  Register reg;
  reg.addAppliance(number10(7), "SN1", "ACME", "TOASTER", "      0003");
  reg.assets->setOrder(store::POPASS2);

  // The serial number is held, but with another maker, so this is a new pair and takes 7 + 1 = 8.
  const SavedAppliance other =
      saveAppliance(*reg.assets, details("SN1", "OTHER", "LAMP"), QStringLiteral("      0004"));
  EXPECT_EQ(other.code.toStdString(), number10(8));
  EXPECT_TRUE(other.added);
  // Both parts of the pair match the first appliance, so its record is rewritten and 7 is kept;
  // the next free number, 9, is not used.
  const SavedAppliance same =
      saveAppliance(*reg.assets, details("SN1", "ACME", "KETTLE"), QStringLiteral("      0005"));
  EXPECT_EQ(same.code.toStdString(), number10(7));
  EXPECT_FALSE(same.added);
  EXPECT_EQ(reg.assets->order(), store::POPASS2);
  EXPECT_EQ(reg.assets->text(f::CODE), number10(7));  // the saved appliance is current

  EXPECT_EQ(reg.assets->recordCount(), 2u);
  // An assertion and not an expectation, because the checks below read whichever record this
  // look-up made current.
  ASSERT_TRUE(findAppliance(*reg.assets, QStringLiteral("SN1"), QStringLiteral("ACME")));
  EXPECT_EQ(store::trimmed(reg.assets->text(f::DESCRIP)), "KETTLE");
  EXPECT_EQ(reg.assets->text(f::REFNO), "      0005");
  EXPECT_EQ(reg.assets->date(f::ACQUIRED), testing::ymd(2023, 5, 1));
  // CR is stored as %/C%, LF as %/N%, the apostrophe as %/L% and the double quote as %/Q%. The
  // save also ends the text with a line break that the details did not have.
  EXPECT_EQ(reg.assets->text(f::COMMENTS), "Keep dry%/C%%/N%It%/L%s %/Q%old%/Q%%/C%%/N%");
  const ApplianceDetails back = readAppliance(*reg.assets);
  // Reading undoes the escapes but keeps the added line break, so the comments come back two
  // characters longer than they were given.
  EXPECT_EQ(back.comments, QStringLiteral("Keep dry\r\nIt's \"old\"\r\n"));
  // Text fields come back at full width, here 30 characters, so callers must trim before
  // comparing.
  EXPECT_EQ(back.descrip, QStringLiteral("KETTLE").leftJustified(30));
}

TEST(SaveAppliance, UpdatesThePairThatAnotherWorkstationAddedMeanwhile) {
  Register reg;
  reg.addAppliance(number10(1), "SN0", "ACME");
  reg.assets->setOrder(store::POPASS2);
  reg.assets->goTop();  // this workstation's window has read the table before the other adds
  // A second open of the same table stands in for the other workstation.
  auto other = reg.folder.open(store::POPASSET);
  const SavedAppliance first = saveAppliance(*other, details("SN1", "ACME", "LAMP"), QString());
  const SavedAppliance again =
      saveAppliance(*reg.assets, details("SN1", "ACME", "DESK LAMP"), QString());
  // The pair was added through the other table object, so this save has to look at the table as it
  // is now; working from what it read earlier would add SN1 a second time.
  EXPECT_EQ(again.code, first.code);
  EXPECT_FALSE(again.added);
  EXPECT_EQ(reg.assets->recordCount(), 2u);
  EXPECT_EQ(store::trimmed(reg.assets->text(f::DESCRIP)), "DESK LAMP");
  // A new pair from here gets the number after the other workstation's.
  EXPECT_EQ(saveAppliance(*reg.assets, details("SN2", "ACME", "FAN"), QString()).code.toStdString(),
            number10(3));
}

TEST(FindAppliance, ComparesBothFieldsWholeAndLeavesTheEndWhenNothingMatches) {
  Register reg;
  // Two near misses: SN10 only begins with the serial number sought, and ACMEX only begins with
  // the maker. A look-up that compared prefixes would accept one of them.
  reg.addAppliance(number10(1), "SN10", "ACME");
  reg.addAppliance(number10(2), "SN1", "ACMEX");
  reg.assets->setOrder(store::POPASS4);
  EXPECT_FALSE(findAppliance(*reg.assets, QStringLiteral("SN1"), QStringLiteral("ACME")));
  EXPECT_TRUE(reg.assets->eof());
  EXPECT_TRUE(findAppliance(*reg.assets, QStringLiteral("SN1"), QStringLiteral("ACMEX")));
  EXPECT_EQ(reg.assets->text(f::CODE), number10(2));
  EXPECT_EQ(reg.assets->order(), store::POPASS4);
}

TEST(EditAppliance, ChecksSerialBeforeDescriptionAndWritesOnlyTheDetails) {
  struct Case {
    const char* serial;
    const char* description;
    EditRefusal refusal;
  };
  // With both fields empty the serial number is the one reported, which fixes the order of the
  // checks. Fields of blanks only count as missing.
  for (const Case& c : {Case{"", "", EditRefusal::SerialNumberMissing},
                        Case{"  ", "LAMP", EditRefusal::SerialNumberMissing},
                        Case{"SN", "   ", EditRefusal::DescriptionMissing},
                        Case{"SN", "LAMP", EditRefusal::None}}) {
    EXPECT_EQ(checkEdit(details(c.serial, "M", c.description)), c.refusal)
        << "'" << c.serial << "' '" << c.description << "'";
  }
  Register reg;
  reg.addAppliance(number10(3), "SN", "ACME", "LAMP", "      0009");
  ApplianceDetails changed = readAppliance(*reg.assets);
  changed.supplier = QStringLiteral("NEW SUPPLIER");
  changed.acquired = engine::Date();
  updateAppliance(*reg.assets, changed);
  reg.assets->go(1);
  EXPECT_EQ(store::trimmed(reg.assets->text(f::SUPPLIER)), "NEW SUPPLIER");
  // The number and the reference are not among the details, so an update must leave them as they
  // were.
  EXPECT_EQ(reg.assets->text(f::CODE), number10(3));
  EXPECT_EQ(reg.assets->text(f::REFNO), "      0009");
  EXPECT_EQ(store::trimmed(reg.assets->text(f::DESCRIP)), "LAMP");
  // An empty date in the details clears the stored one; it does not mean "leave unchanged".
  EXPECT_TRUE(reg.assets->date(f::ACQUIRED).isEmpty());
}

}  // namespace
}  // namespace voltrell::registers
