/*
 * Saves the appliance's details first and the test after them, so the details stay stored even
 * when the test is then refused for its date. storeDetails leaves the appliance current, and both
 * saves read its CODE from there to file the test. The working copy is changed last, after
 * POPEVENT has accepted the test, so a refused test does not appear in the list.
 */
#include "register/test_addition.h"

#include <string>
#include <utility>
#include <vector>

#include "store/field_text.h"
#include "store/schema.h"

namespace voltrell::registers {

namespace {

using Row = std::vector<std::pair<std::string, engine::Value>>;

// Writes the details into the appliance of their serial number and manufacturer (and the
// reference, when given), leaving POPASSET in POPASS1 order on it; false when there is none.
bool storeDetails(engine::Table& assets, const ApplianceDetails& details, const QString* refno) {
  if (!findAppliance(assets, details.serialNo, details.manufact)) return false;
  updateAppliance(assets, details);
  if (refno) {
    assets.replace(
        store::fields::REFNO,
        engine::Value(store::tableBytes(
            assets, refno->leftJustified(kApplianceNumberWidth, QLatin1Char(' '), true))));
  }
  // The record number is taken before the order changes, and going to it afterwards puts the table
  // on the same appliance in POPASS1.
  const std::uint32_t appliance = assets.recno();
  assets.setOrder(store::POPASS1);
  assets.go(appliance);
  return true;
}

// The working copy's fields of the current test.
Row copyRow(const engine::Table& events) {
  Row row;
  // The names come from TMPEVENT's definition, so POPEVENT must have a field of each of these
  // names.
  for (const engine::FieldSpec& field : store::tmpEvent().fields) {
    row.emplace_back(field.name, events.get(field.name));
  }
  return row;
}

}  // namespace

TestAddition saveAddedTest(engine::Table& assets, engine::Table& events, engine::Table& copy,
                           const ApplianceDetails& details, const events::TestValues& test) {
  if (!storeDetails(assets, details, &test.refno)) return TestAddition::ApplianceMissing;
  if (test.edate.isEmpty()) return TestAddition::NoTestDate;
  const QString code = store::fieldText(assets, store::fields::CODE);
  if (!events::addTestOfDate(events, code, test)) return TestAddition::DateTaken;
  // The row is read from the record events stands on, so this relies on the new test being current
  // there.
  copy.append(copyRow(events));
  return TestAddition::Added;
}

TestEdit saveEditedTest(engine::Table& assets, engine::Table& events, engine::Table& copy,
                        const ApplianceDetails& details, const events::TestValues& test,
                        engine::Date openingDate) {
  if (!storeDetails(assets, details, nullptr)) return TestEdit::ApplianceMissing;
  if (test.edate.isEmpty()) return TestEdit::NoTestDate;
  const QString code = store::fieldText(assets, store::fields::CODE);
  // A test opened under 3 March and saved with 5 March is looked up under 3 March; the new date
  // comes in test.
  switch (events::rewriteTestOfDate(events, code, openingDate, test)) {
    case events::TestRewrite::DateTaken:
      return TestEdit::DateTaken;
    case events::TestRewrite::TestMissing:
      return TestEdit::TestMissing;
    case events::TestRewrite::Rewritten:
      break;
  }
  // Without a current row in the copy there is nothing to replace, and the result is still
  // Rewritten because POPEVENT was changed.
  if (!copy.eof() && !copy.bof()) copy.replace(copyRow(events));
  return TestEdit::Rewritten;
}

}  // namespace voltrell::registers
