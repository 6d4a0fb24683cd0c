// RELOAD_PROJECT: the header, the non-working days with the command line's fixed list, the
// date order, the item word, the two flags, and the backup reminder check around its 7 days.
// Today is 13 March 2024 (VOLTRELL_TODAY, set by the test's environment).
#include "projects/project/project_loading.h"

#include <gtest/gtest.h>

#include <optional>

#include "common/clock.h"
#include "common/date_text.h"
#include "common/run_state.h"
#include "forms/navigator.h"
#include "project_test_support.h"

using namespace voltrell;
using projects::RELOAD_PROJECT;
using projects::testing::ProjectDatabase;

namespace {

// Runs RELOAD_PROJECT on a temporary database and checks what it leaves in the run state and in
// the date order, which is shared by the whole process. Each test first writes headers and
// settings through db_, then reloads through folder_, and compares the result with values chosen
// to differ from the starting ones. The reminder window is replaced by a counter, so no window
// opens. SetUp adds the header SITE1 as record 1, and tests that need a second header append it
// after that.
class ProjectLoading : public testing::Test {
 protected:
  void SetUp() override {
    // The backup dates in the cases are counted from this day; a failed assertion here keeps the
    // test body from running.
    ASSERT_EQ(common::clock().today(), *engine::Date::fromYmd(2024, 3, 13))
        << "VOLTRELL_TODAY=2024-03-13 must be set for this test";
    // Set again in TearDown, because a test that loads "US" would otherwise pass its date order on
    // to the next one.
    common::setDateOrderInForce(common::DateOrder::British);
    state_.datalocation = db_.folder();
    state_.whereami = db_.program();
    windows_.backupReminder = [this](common::RunState&, store::DataFolder&, QWidget*) {
      ++reminders_;
    };
    db_.addHeader("SITE1", "FIRST SITE");
  }
  void TearDown() override { common::setDateOrderInForce(common::DateOrder::British); }

  ProjectDatabase db_;
  // Declared after db_ because its initializer asks db_ for the folder, and members are built in
  // order of declaration.
  store::DataFolder folder_{db_.folder()};
  common::RunState state_;
  forms::Navigator windows_;
  int reminders_ = 0;
};

TEST_F(ProjectLoading, OpensItsOwnTablesAndTakesTheFirstHeaderInRecordOrder) {
  // ALPHA sorts before SITE1 but is record 2, so taking the first header by number instead of by
  // record would fail the test.
  db_.addHeader("ALPHA", "SECOND SITE");
  EXPECT_TRUE(RELOAD_PROJECT(state_, folder_, windows_));
  EXPECT_EQ(state_.project, QStringLiteral("SITE1     "));
  // The title arrives padded with blanks to 80 characters and is not trimmed.
  EXPECT_EQ(state_.projtitle, QStringLiteral("FIRST SITE").leftJustified(80, QLatin1Char(' ')));
}

TEST_F(ProjectLoading, TakesTheHeaderTheCallersTableStandsOn) {
  db_.addHeader("ALPHA", "SECOND SITE");
  auto poppj = db_.open(store::POPPJ);
  // Record 1 is the SITE1 of SetUp, so record 2 is ALPHA. The reload must read this position and
  // leave the table on it.
  poppj->go(2);
  RELOAD_PROJECT(state_, folder_, windows_, poppj.get());
  EXPECT_EQ(state_.project, QStringLiteral("ALPHA     "));
  EXPECT_EQ(poppj->recno(), 2u);
}

TEST_F(ProjectLoading, LoadsTheFlagsAndTheItemWord) {
  db_.setFlag(store::kAutoIds, false);
  db_.setFlag(store::kBackup, true);
  // The reminder flag and the date of the last backup sit under the same key, as its flag and its
  // text.
  db_.setText(store::kBackup, "12/03/2024");
  db_.setText(store::kAssetLabel, "APPLIANCE");
  // Starts with a different word, so the check proves that it was replaced.
  state_.lbltitle = QStringLiteral("Asset");
  RELOAD_PROJECT(state_, folder_, windows_);
  EXPECT_FALSE(state_.autoids);
  EXPECT_TRUE(state_.backupwarning);
  EXPECT_EQ(state_.lbltitle, QStringLiteral("APPLIANCE"));
}

TEST_F(ProjectLoading, AMissingItemWordLeavesItEmptyAndAMissingReminderKeyIsOff) {
  // Starts as true, so the false expected below must come from the reload.
  state_.autoids = true;
  RELOAD_PROJECT(state_, folder_, windows_);
  EXPECT_EQ(state_.lbltitle, QString());
  EXPECT_FALSE(state_.backupwarning);
  EXPECT_FALSE(state_.autoids);
  EXPECT_EQ(reminders_, 0);
}

// An empty optional writes nothing under the key, which is a different case from storing an empty
// text.
struct DaysCase {
  const char* name;
  const char* fixdays;
  std::optional<std::string> stored;
  QString expected;
};

class NonWorkingDays : public ProjectLoading, public testing::WithParamInterface<DaysCase> {};

TEST_P(NonWorkingDays, ComeFromTheCommandLineOrTheDatabase) {
  state_.fixdays = QString::fromLatin1(GetParam().fixdays);
  if (GetParam().stored) db_.setText(store::kNonWorkingDays, *GetParam().stored);
  RELOAD_PROJECT(state_, folder_, windows_);
  EXPECT_EQ(state_.inhibitdays, GetParam().expected);
}

// A stored list comes back padded to 30 characters, whereas the built-in weekend and the command
// line's list are expected exactly as they stand.
QString padded30(const char* text) {
  return QString::fromLatin1(text).leftJustified(30, QLatin1Char(' '));
}

// A missing or blank setting gives SAT,SUN, while NONE is kept as a value of its own and does not
// fall back to the weekend. A list in fixdays wins over a stored one and keeps its own trailing
// blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, NonWorkingDays,
    testing::Values(DaysCase{"NoneStored", "", std::nullopt, QStringLiteral("SAT,SUN,")},
                    DaysCase{"BlankStored", "", "", QStringLiteral("SAT,SUN,")},
                    DaysCase{"Stored", "", "SUN,SAT,", padded30("SUN,SAT,")},
                    DaysCase{"AllWorking", "", "NONE", padded30("NONE")},
                    DaysCase{"FixedOverridesStored", "SAT,SUN,                ", "SUN,MON,TUE,",
                             QStringLiteral("SAT,SUN,                ")},
                    DaysCase{"FixedWithNoneStored", "FRI,", std::nullopt, QStringLiteral("FRI,")}),
    [](const auto& test) { return std::string(test.param.name); });

struct OrderCase {
  const char* name;
  std::optional<std::string> stored;
  common::DateOrder expected;
};

class DateOrder : public ProjectLoading, public testing::WithParamInterface<OrderCase> {};

TEST_P(DateOrder, IsAmericanOnlyForUs) {
  // Starts from the opposite order, so a reload that left the setting alone would fail, even where
  // British is merely the fallback.
  common::setDateOrderInForce(GetParam().expected == common::DateOrder::British
                                  ? common::DateOrder::American
                                  : common::DateOrder::British);
  if (GetParam().stored) db_.setText(store::kDateOrder, *GetParam().stored);
  RELOAD_PROJECT(state_, folder_, windows_);
  EXPECT_EQ(common::dateOrderInForce(), GetParam().expected);
}

// "USA" counts as American and " US" does not, so the text must begin with US; whatever follows is
// ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, DateOrder,
    testing::Values(OrderCase{"Missing", std::nullopt, common::DateOrder::British},
                    OrderCase{"Uk", "UK", common::DateOrder::British},
                    OrderCase{"Us", "US", common::DateOrder::American},
                    OrderCase{"UsFollowedByMore", "USA", common::DateOrder::American},
                    OrderCase{"LeadingBlank", " US", common::DateOrder::British}),
    [](const auto& test) { return std::string(test.param.name); });

struct ReminderCase {
  const char* name;
  std::optional<bool> flag;  // nothing: no "0"/"BK" record at all
  const char* lastBackup;
  const char* dateOrder;
  bool shown;
};

class BackupReminder : public ProjectLoading, public testing::WithParamInterface<ReminderCase> {};

TEST_P(BackupReminder, IsShownWhenOnAndTheLastBackupIsOverAWeekOld) {
  const ReminderCase& row = GetParam();
  // Without a flag value neither call is made, so the date is not written either.
  if (row.flag) {
    db_.setFlag(store::kBackup, *row.flag);
    db_.setText(store::kBackup, row.lastBackup);
  }
  db_.setText(store::kDateOrder, row.dateOrder);
  RELOAD_PROJECT(state_, folder_, windows_);
  EXPECT_EQ(reminders_, row.shown ? 1 : 0);
}

// With today at 13 March, 5 March is 8 days back and reminds, while 6 March is exactly 7 and does
// not. An empty date or the impossible 31 February counts as overdue. 03/04/2024 is 3 April, still
// ahead, in British order, but 4 March, 9 days back, in American order. As SetUp starts with
// British, that last case passes only if the stored order is in force before the date is read.
INSTANTIATE_TEST_SUITE_P(
    Cases, BackupReminder,
    testing::Values(ReminderCase{"EightDays", true, "05/03/2024", "UK", true},
                    ReminderCase{"SevenDays", true, "06/03/2024", "UK", false},
                    ReminderCase{"Today", true, "13/03/2024", "UK", false},
                    ReminderCase{"FlagOff", false, "01/01/2020", "UK", false},
                    ReminderCase{"NoBackupKey", std::nullopt, "", "UK", false},
                    ReminderCase{"NeverBackedUp", true, "", "UK", true},
                    ReminderCase{"Unreadable", true, "31/02/2024", "UK", true},
                    ReminderCase{"BritishReadsApril", true, "03/04/2024", "UK", false},
                    ReminderCase{"AmericanReadsMarch", true, "03/04/2024", "US", true},
                    ReminderCase{"AmericanSevenDays", true, "03/06/2024", "US", false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ProjectLoading, WithoutAReminderWindowTheCheckShowsNothing) {
  // The flag is on and no backup date is written, so a reminder would be due; the reload must
  // check that there is a window to call and still succeed.
  windows_.backupReminder = nullptr;
  db_.setFlag(store::kBackup, true);
  EXPECT_TRUE(RELOAD_PROJECT(state_, folder_, windows_));
  EXPECT_TRUE(state_.backupwarning);
}

}  // namespace
