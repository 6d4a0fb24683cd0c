// Two processes adding a test of one appliance on one date at the same moment, round after
// round: each round stores exactly one test, and POPEVENT's index agrees with its table.
#include <gtest/gtest.h>

#include "events/test_record.h"
#include "register/register_fixture.h"
#include "store/conversions.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace voltrell::events {
namespace {

namespace f = store::fields;
using registers::testing::number10;
using registers::testing::ymd;

TEST(ConcurrentTestAdd, TwoProcessesAddingOneDateAtOnceStoreOneTest) {
  constexpr int kRounds = 100;
  registers::testing::Register reg;
  // Closing the fixture's own tables before the fork keeps either child from inheriting them open;
  // reg itself stays alive to the end because its folder holds the files.
  reg.assets.reset();
  reg.events.reset();
  const QString folder = reg.database.folder();
  const engine::Date first = ymd(2024, 1, 1);
  auto addEachRound = [&folder, first](const char* worker) {
    return engine::testing::forkChild([&folder, first, worker] {
      // Opened after the fork, so the two workers share the files on disk and no table object.
      store::DataFolder data(folder);
      auto events = data.open(store::POPEVENT);
      TestValues values;
      values.worker = QString::fromLatin1(worker);
      for (int round = 0; round < kRounds; ++round) {
        values.edate = first.addDays(round);
        // Whether this call added the test is not checked, since either worker may win a round.
        // Round 0 is 1 January 2024 and round 99 is 9 April 2024.
        addTestOfDate(*events, QString::fromStdString(number10(1)), values);
      }
    });
  };
  // Both workers are started before either is waited for, so that their rounds can overlap.
  const pid_t a = addEachRound("A");
  const pid_t b = addEachRound("B");
  ASSERT_EQ(engine::testing::waitChild(a), 0);
  ASSERT_EQ(engine::testing::waitChild(b), 0);

  store::DataFolder data(folder);
  auto events = data.open(store::POPEVENT);
  ASSERT_EQ(events->recordCount(), static_cast<std::uint32_t>(kRounds));
  events->setOrder(store::POPEVNT1);
  engine::Date expected = first;
  // One appliance's tests come in date order here, so a date stored twice or left out breaks the
  // day-by-day sequence.
  for (events->goTop(); !events->eof(); events->skip()) {
    EXPECT_EQ(events->date(f::EDATE), expected);
    expected = expected.addDays(1);
  }
  const auto cdx = store::nativePath(folder + QStringLiteral("POPEVENT.CDX"));
  EXPECT_EQ(engine::testing::indexProblems(*events, cdx), std::vector<std::string>{});
}

}  // namespace
}  // namespace voltrell::events
