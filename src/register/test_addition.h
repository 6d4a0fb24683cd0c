#pragma once
// The save of the add-test window: the appliance's details and reference stored first, then
// the new test added to POPEVENT and to the test list's working copy TMPEVENT, unless it has
// no date or the appliance already has a test that day. No widgets.

#include <QString>

#include "engine/table.h"
#include "events/test_record.h"
#include "register/appliance_record.h"

namespace voltrell::registers {

enum class TestAddition { Added, NoTestDate, DateTaken, ApplianceMissing };

// Finds the appliance by the serial number and manufacturer of `details` (POPASS3) and writes
// the details and `test.refno` into it (CODE and MANUFACT kept), leaving POPASSET in POPASS1
// order on it; then adds the test (see events::addTestOfDate) and a copy of it to `copy`.
// ApplianceMissing (deleted elsewhere meanwhile) stores nothing.
TestAddition saveAddedTest(engine::Table& assets, engine::Table& events, engine::Table& copy,
                           const ApplianceDetails& details, const events::TestValues& test);

}  // namespace voltrell::registers
