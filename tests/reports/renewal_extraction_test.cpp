// The renewal extraction into TMPEVENT: only each appliance's latest test counts, scrapped
// appliances included; the two filters in each option on the readable comments and on the
// reference without its leading blanks; a stop part-way keeps the rows so far.
#include "reports/renewal_extraction.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <set>
#include <string>
#include <vector>

#include "case_name.h"
#include "common/memo_text.h"
#include "register/register_fixture.h"
#include "store/data_folder.h"
#include "store/schema.h"

namespace voltrell::reports {
namespace {

using registers::testing::addAsset;
using registers::testing::addTest;
using registers::testing::AssetRow;
using registers::testing::number10;
using registers::testing::TestRow;
using registers::testing::ymd;
namespace f = store::fields;

// Fills appliance and test tables, runs the extraction into a temporary folder and reads the
// resulting table back as short strings. The fixture holds the tables and the folder: extract
// writes TMPEVENT there, and rows opens it again, so rows is called after an extraction. The
// parameterised test builds one fixed set of three appliances and runs each filter case against
// it. Comments are written in encoded form, which lets the tests tell the stored text from the
// readable text that the filters compare.
std::string encoded(const char* text) {
  return common::ENCODETEXT(QString::fromUtf8(text)).toStdString();
}

class RenewalExtraction : public ::testing::Test {
 protected:
  registers::testing::Register reg;
  // tempdir is initialised from temp, so temp has to stay declared before it.
  QTemporaryDir temp;
  QString tempdir = temp.path() + QLatin1Char('/');

  int extract(const RenewalFilters& filters = {}, const std::function<bool()>& stop = {}) {
    return extractLatestTests(tempdir, *reg.assets, *reg.events, filters, stop);
  }
  // The rows of TMPEVENT in its tag's order: appliance number (trimmed) and test date.
  std::vector<std::string> rows() {
    // Opened for exclusive use and released on return, so one test can extract and read several
    // times.
    auto copy = store::DataFolder(tempdir).open(store::TMPEVENT, engine::OpenMode::Exclusive);
    copy->setOrder(store::TMPEVENT);
    std::vector<std::string> found;
    for (copy->goTop(); !copy->eof(); copy->skip()) {
      EXPECT_TRUE(copy->logical(f::FLAG));
      // stoi skips blanks before the number; appliance 12 tested on 1 December 2022 gives
      // 12@20221201.
      found.push_back(std::to_string(std::stoi(copy->text(f::ASSETNO))) + "@" +
                      copy->date(f::EDATE).dtos());
    }
    return found;
  }
};

TEST_F(RenewalExtraction, EachApplianceWithTestsGivesItsLatestTestNewestNumberFirst) {
  addAsset(*reg.assets, {.code = 1});
  addAsset(*reg.assets, {.code = 2});
  addAsset(*reg.assets, {.code = 3});  // no tests
  addAsset(*reg.assets, {.code = 12});
  // Appliance 12 is the fourth record added; go takes the record number, not the code.
  reg.assets->go(4);
  reg.assets->replace(f::SCRAPPED, engine::Value(ymd(2023, 1, 1)));
  // The latest test of appliance 1 stands between two older ones, so taking the first or the last
  // record would not do.
  addTest(*reg.events, {.asset = 1, .edate = ymd(2022, 5, 1), .comments = encoded("OLD")});
  addTest(*reg.events, {.asset = 1,
                        .edate = ymd(2024, 5, 1),
                        .worker = "LATEST",
                        .renew = ymd(2025, 5, 1),
                        .refno = "      0007",
                        .comments = encoded("It's \"fine\"")});
  addTest(*reg.events, {.asset = 1, .edate = ymd(2023, 5, 1)});
  addTest(*reg.events, {.asset = 2, .edate = ymd(2021, 1, 9)});
  addTest(*reg.events, {.asset = 12, .edate = ymd(2022, 12, 1)});
  addTest(*reg.events, {.asset = 3 + 100, .edate = ymd(2024, 1, 1)});  // no such appliance

  EXPECT_EQ(extract(), 3);
  // 12 comes before 2, so the order is by the value of the number; compared by first digits, 12
  // would stand between 2 and 1.
  EXPECT_EQ(rows(), (std::vector<std::string>{"12@20221201", "2@20210109", "1@20240501"}));
  auto copy = store::DataFolder(tempdir).open(store::TMPEVENT, engine::OpenMode::Exclusive);
  ASSERT_EQ(copy->tags().size(), 1u);
  EXPECT_TRUE(copy->tags().front().descending);
  copy->setOrder(store::TMPEVENT);
  ASSERT_TRUE(copy->seek(number10(1)));
  EXPECT_EQ(copy->text(f::WORKER).substr(0, 6), "LATEST");
  EXPECT_EQ(copy->date(f::RENEW), ymd(2025, 5, 1));
  EXPECT_EQ(copy->text(f::REFNO), "      0007");
  EXPECT_EQ(copy->text(f::COMMENTS), encoded("It's \"fine\""));  // as stored
}

TEST_F(RenewalExtraction, TheLatestTestIsFoundWhateverTheOrderOfTheApplianceRecords) {
  for (const std::vector<int>& order :
       std::vector<std::vector<int>>{{1, 2, 3, 4}, {4, 3, 2, 1}, {2, 4, 1, 3}, {3, 1, 4, 2}}) {
    // The tables are new for each order but tempdir is the same: three rows each time also show
    // that an extraction replaces the TMPEVENT of the one before.
    registers::testing::Register fresh;
    for (int code : order) addAsset(*fresh.assets, {.code = code});
    for (int code : {1, 2, 4}) {  // 3 has no tests
      // The month is the appliance's code and 2024 is added first, so the latest test of 4 is
      // 20240401 while its last record is of 2023.
      for (int year : {2024, 2022, 2023})
        addTest(*fresh.events, {.asset = code, .edate = ymd(year, code, 1)});
    }
    EXPECT_EQ(extractLatestTests(tempdir, *fresh.assets, *fresh.events, {}), 3);
    EXPECT_EQ(rows(), (std::vector<std::string>{"4@20240401", "2@20240201", "1@20240101"}))
        << "appliances in the order " << ::testing::PrintToString(order);
  }
}

TEST_F(RenewalExtraction, TwoApplianceRecordsOfOneNumberGiveOneRow) {
  addAsset(*reg.assets, {.code = 5});
  addAsset(*reg.assets, {.code = 5});
  addTest(*reg.events, {.asset = 5, .edate = ymd(2024, 2, 2)});
  EXPECT_EQ(extract(), 1);
  EXPECT_EQ(rows(), std::vector<std::string>{"5@20240202"});
}

TEST_F(RenewalExtraction, NoTestsAtAllGiveNoRows) {
  addAsset(*reg.assets, {.code = 1});
  EXPECT_EQ(extract(), 0);
  // TMPEVENT is made even when there is nothing to put in it, since rows opens it.
  EXPECT_TRUE(rows().empty());
}

TEST_F(RenewalExtraction, AStopPartWayKeepsTheRowsSoFar) {
  for (int code = 1; code <= 5; ++code) {
    addAsset(*reg.assets, {.code = code});
    addTest(*reg.events, {.asset = code, .edate = ymd(2024, 1, code)});
  }
  int asked = 0;
  // The stop is asked before a row is written: two answers of false give two rows, and the third,
  // true, ends the run without another question.
  EXPECT_EQ(extract({}, [&asked] { return ++asked > 2; }), 2);
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(rows(), (std::vector<std::string>{"2@20240102", "1@20240101"}));
  // Stopped at the first question, the extraction leaves an empty table and not the two rows from
  // above.
  EXPECT_EQ(extract({}, [] { return true; }), 0);
  EXPECT_TRUE(rows().empty());
}

// One filter setting and the appliance numbers it must select; an empty set means that none may be
// found.
struct FilterCase {
  std::string name;
  RenewalFilters filters;
  std::set<int> reported;
};

class RenewalFilter : public RenewalExtraction, public ::testing::WithParamInterface<FilterCase> {};

// Appliance 1's older test mentions a fuse, its latest does not; 2's latest reads "Replaced
// fuse"; 3's latest ends with a quoted word over two lines.
TEST_P(RenewalFilter, SelectsByTheLatestTestOnly) {
  for (int code = 1; code <= 3; ++code) addAsset(*reg.assets, {.code = code});
  addTest(*reg.events, {.asset = 1, .edate = ymd(2023, 1, 1), .comments = encoded("FUSE BLOWN")});
  addTest(*reg.events, {.asset = 1,
                        .edate = ymd(2024, 1, 1),
                        .refno = "      0012",
                        .comments = encoded("CABLE OK")});
  addTest(*reg.events, {.asset = 2,
                        .edate = ymd(2024, 1, 1),
                        .refno = "      0120",
                        .comments = encoded("Replaced fuse")});
  addTest(*reg.events, {.asset = 3,
                        .edate = ymd(2024, 1, 1),
                        .refno = "      1200",
                        .comments = encoded("Plug\r\nis \"ok\"")});
  extract(GetParam().filters);
  std::set<int> reported;
  // stoi stops at the @, so 2@20240101 gives 2.
  for (const std::string& row : rows()) reported.insert(std::stoi(row));
  EXPECT_EQ(reported, GetParam().reported);
}

// The reference filter stays empty, which selects everything, so the comments alone decide.
RenewalFilters comments(const char* text, int option) {
  return {QString::fromUtf8(text), option, {}, common::kContains};
}
RenewalFilters refno(const char* text, int option) {
  return {{}, common::kContains, QString::fromUtf8(text), option};
}

// The references 0012, 0120 and 1200 differ in where the 12 stands: 12 is in all three, 0012 only
// in the first, and 012 starts only 0120. FUSE ends "Replaced fuse" whatever the case, but does
// not start it. PLUG IS finds nothing because a line break stands between the two words of the
// comment. With two filters both must hold: FUSE fits appliance 2 and 0012 fits appliance 1, so
// together they select none.
INSTANTIATE_TEST_SUITE_P(
    Options, RenewalFilter,
    ::testing::Values(
        FilterCase{"empty filters select all", {}, {1, 2, 3}},
        FilterCase{"blank filters select all",
                   {QStringLiteral("   "), 1, QStringLiteral(" "), 1},
                   {1, 2, 3}},
        FilterCase{"contains ignores case", comments("FUSE", common::kContains), {2}},
        FilterCase{"starts", comments("FUSE", common::kStarts), {}},
        FilterCase{"starts trimmed", comments("  replaced ", common::kStarts), {2}},
        FilterCase{"ends on the last visible word", comments("FUSE", common::kEnds), {2}},
        FilterCase{"a quote matches as typed", comments("\"OK\"", common::kEnds), {3}},
        FilterCase{"a line break is no blank", comments("PLUG IS", common::kContains), {}},
        FilterCase{"reference ends", refno("0012", common::kEnds), {1}},
        FilterCase{"reference contains", refno("0012", common::kContains), {1}},
        FilterCase{"reference starts after the blanks", refno("0012", common::kStarts), {1}},
        FilterCase{"reference starts", refno("012", common::kStarts), {2}},
        FilterCase{"reference contains in several", refno("12", common::kContains), {1, 2, 3}},
        FilterCase{
            "both filters",
            {QStringLiteral("FUSE"), common::kContains, QStringLiteral("0120"), common::kEnds},
            {2}},
        FilterCase{
            "both filters, no appliance",
            {QStringLiteral("FUSE"), common::kContains, QStringLiteral("0012"), common::kEnds},
            {}}),
    [](const auto& row) { return caseName(row.index, row.param.name); });

}  // namespace
}  // namespace voltrell::reports
