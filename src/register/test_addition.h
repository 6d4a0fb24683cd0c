#pragma once
// The saves of the add-test and edit-test windows: the appliance's details stored first, then
// the test added to (or rewritten in) POPEVENT and the test list's working copy TMPEVENT,
// unless it has no date or the appliance already has a test that day. No widgets.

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

enum class TestEdit { Rewritten, NoTestDate, DateTaken, TestMissing, ApplianceMissing };

// As saveAddedTest, but REFNO of the appliance is not written, and the test stored on
// `openingDate` is rewritten (see events::rewriteTestOfDate), the copy's current row with it.
TestEdit saveEditedTest(engine::Table& assets, engine::Table& events, engine::Table& copy,
                        const ApplianceDetails& details, const events::TestValues& test,
                        engine::Date openingDate);

}  // namespace voltrell::registers
