#pragma once
// One test of an appliance as the test panel holds it, and what is common to the windows that
// enter one: the defaults taken from the register's last test, the save checks in their
// order, and the writing of the values into a POPEVENT record. No widgets.

#include <QString>
#include <string>
#include <utility>
#include <vector>

#include "engine/date.h"
#include "engine/value.h"

namespace voltrell::engine {
class Table;
}

namespace voltrell::events {

inline constexpr int kResultWidth = 30;  // the six results and WORKER
inline constexpr int kDefaultPeriod = 6;

struct TestValues {
  QString refno;
  QString visualTest;
  QString earthBond;
  QString continuity;
  QString insulation;
  QString operation;
  QString other;
  QString worker;
  engine::Date edate;
  int period = kDefaultPeriod;
  engine::Date renew;
  QString comments;  // plain text; stored escaped
};

// The six results and the tester of the most recently added test of the register (the last
// record of POPEVENT in storage order, deleted records not counted), the rest of the values
// empty; all empty when there is no test. The table's order and record are kept.
TestValues lastTestResults(engine::Table& events);
// The six results and the tester of the current record of POPEVENT or TMPEVENT, the rest
// empty; all empty when the table stands on no record.
TestValues resultsOf(const engine::Table& tests);
// Every value of the current record of POPEVENT or TMPEVENT, the comments unescaped; all
// empty (period 0) when the table stands on no record.
TestValues storedTest(const engine::Table& tests);

// The checks of a save, in their order: the first that fails, or None.
enum class TestRefusal {
  None,
  DescriptionMissing,
  WorkerMissing,
  VisualTestMissing,
  EarthBondMissing,
  ContinuityMissing,
  InsulationMissing,
  OperationMissing,
};
// `description` is the appliance's; the test's fields are checked only with a test date.
TestRefusal checkTestSave(const QString& description, const TestValues& values);
// The message that tells the user what to complete.
QString refusalText(TestRefusal refusal);

// The record fields of a test of appliance `assetNo`, text padded to the field widths and
// the comments escaped (FLAG is not written).
std::vector<std::pair<std::string, engine::Value>> testFields(const engine::Table& events,
                                                              const QString& assetNo,
                                                              const TestValues& values);

// Writes the test into the appliance's test of that date (tag POPEVNT1), or into a new record
// when it has none; returns whether an existing test was overwritten. The written test is
// current; the table's order is kept. The test date must not be empty.
bool saveTestOfDate(engine::Table& events, const QString& assetNo, const TestValues& values);

// Appends the test unless the appliance already has a test of that date (tag POPEVNT1), and
// returns whether it did. The look and the append run while this opener holds the table's
// append lock, so that workstations saving at the same moment never store two tests of one
// appliance on one date. The appended test is current; the table's order is kept. The test
// date must not be empty.
bool addTestOfDate(engine::Table& events, const QString& assetNo, const TestValues& values);

enum class TestRewrite { Rewritten, DateTaken, TestMissing };
// Overwrites the appliance's test of `openingDate` with the values, its date included; refused
// when the values move it to a date on which the appliance has another test, or when no test
// of `openingDate` is stored (deleted elsewhere meanwhile). The looks and the write run while
// this opener holds the append lock (as addTestOfDate). The rewritten test is current; the
// table's order is kept. The test date must not be empty.
TestRewrite rewriteTestOfDate(engine::Table& events, const QString& assetNo,
                              engine::Date openingDate, const TestValues& values);

}  // namespace voltrell::events
