// Two processes adding new appliances to one data folder at the same moment: every appliance
// is kept, with a number of its own, and every index of the folder agrees with its table.
#include <gtest/gtest.h>

#include <set>

#include "register/appliance_record.h"
#include "register/register_fixture.h"
#include "store/conversions.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace voltrell::registers {
namespace {

namespace f = store::fields;

// Forks two children that each save 500 appliances into one folder, then reopens the folder in the
// parent and checks the result. Both children use the serial numbers SN1 to SN500 but different
// makers, so no pair occurs twice and each save has to add a record. A number given twice, a lost
// record or a damaged index would show in the counts, the sets or the index check.
TEST(ConcurrentNumbering, TwoProcessesAddingAtOnceGiveDistinctNumbersAndLoseNothing) {
  constexpr int kEach = 500;
  testing::Register reg;
  // The parent closes its tables before forking; otherwise the children would inherit its open
  // file handles and not be independent users of the files.
  reg.assets.reset();
  reg.events.reset();
  const QString folder = reg.database.folder();
  auto addMany = [&folder](const char* maker) {
    return engine::testing::forkChild([&folder, maker] {
      // Opened inside the child, so each process has handles of its own.
      store::DataFolder data(folder);
      auto assets = data.open(store::POPASSET);
      for (int i = 1; i <= kEach; ++i) {
        ApplianceDetails details;
        details.serialNo = QStringLiteral("SN%1").arg(i);
        details.manufact = QString::fromLatin1(maker);
        details.descrip = QStringLiteral("DRILL");
        saveAppliance(*assets, details, QStringLiteral("      0001"));
      }
    });
  };
  // Both children are started before either is waited for, so that their saves overlap.
  const pid_t a = addMany("ACME");
  const pid_t b = addMany("BOSCH");
  ASSERT_EQ(engine::testing::waitChild(a), 0);
  ASSERT_EQ(engine::testing::waitChild(b), 0);

  store::DataFolder data(folder);
  auto assets = data.open(store::POPASSET);
  ASSERT_EQ(assets->recordCount(), 2u * kEach);
  std::set<std::string> codes;
  std::set<std::string> pairs;
  for (assets->goTop(); !assets->eof(); assets->skip()) {
    codes.insert(assets->text(f::CODE));
    pairs.insert(store::trimmed(assets->text(f::SERIALNO)) + "/" +
                 store::trimmed(assets->text(f::MANUFACT)));
  }
  EXPECT_EQ(codes.size(), 2u * kEach);
  EXPECT_EQ(pairs.size(), 2u * kEach);
  // The codes are right-aligned in ten characters, so the set's text order is numeric order. With
  // 1000 different codes, a lowest of 1 and a highest of 1000 leave no room for a gap.
  EXPECT_EQ(*codes.begin(), testing::number10(1));
  EXPECT_EQ(*codes.rbegin(), testing::number10(1000));
  // The children save appliances only, but the indexes of the folder's other tables are compared
  // with their records as well.
  for (const char* table :
       {store::POPPJ, store::POPPM, store::POPASSET, store::POPEVENT, store::POPATT}) {
    auto opened = data.open(table);
    const auto cdx =
        store::nativePath(folder + QString::fromLatin1(table) + QStringLiteral(".CDX"));
    EXPECT_EQ(engine::testing::indexProblems(*opened, cdx), std::vector<std::string>{}) << table;
  }
}

}  // namespace
}  // namespace voltrell::registers
