#include "register/test_addition.h"

#include <string>
#include <utility>
#include <vector>

#include "store/field_text.h"
#include "store/schema.h"

namespace voltrell::registers {

TestAddition saveAddedTest(engine::Table& assets, engine::Table& events, engine::Table& copy,
                           const ApplianceDetails& details, const events::TestValues& test) {
  if (!findAppliance(assets, details.serialNo, details.manufact)) {
    return TestAddition::ApplianceMissing;
  }
  updateAppliance(assets, details);
  assets.replace(store::fields::REFNO,
                 engine::Value(store::tableBytes(
                     assets, test.refno.leftJustified(kApplianceNumberWidth, QLatin1Char(' '),
                                                      true))));
  const std::uint32_t appliance = assets.recno();
  assets.setOrder(store::POPASS1);
  assets.go(appliance);
  if (test.edate.isEmpty()) return TestAddition::NoTestDate;
  const QString code = store::fieldText(assets, store::fields::CODE);
  if (!events::addTestOfDate(events, code, test)) return TestAddition::DateTaken;
  std::vector<std::pair<std::string, engine::Value>> row;
  for (const engine::FieldSpec& field : store::tmpEvent().fields) {
    row.emplace_back(field.name, events.get(field.name));
  }
  copy.append(row);
  return TestAddition::Added;
}

}  // namespace voltrell::registers
