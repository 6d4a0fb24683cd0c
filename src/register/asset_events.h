#pragma once
// What the register shows and checks of an appliance's tests in POPEVENT. Each procedure
// puts the table's order and record back as they were.

#include <QString>
#include <string>

#include "engine/table.h"

namespace voltrell::registers {

// The test summary of the appliance numbered `code` (CODE, 10 characters): one line per test,
// newest first, of the test date, the first 20 characters of the tester and the next-test
// date, under a header line; each line ends with CR LF. Empty when it has no test.
QString GETASSETEVENTS(engine::Table& events, const std::string& code);

// Whether the appliance numbered `code` has any test.
bool hasTests(engine::Table& events, const std::string& code);

// The REFNO of the appliance's test that comes last in POPEVNT1 order (its latest test);
// blanks when it has none.
std::string latestTestRefno(engine::Table& events, const std::string& code);

}  // namespace voltrell::registers
