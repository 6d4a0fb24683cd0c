#include "calendar/holiday_toggle.h"

#include <stdexcept>
#include <string>

#include "engine/table.h"
#include "store/schema.h"

namespace voltrell::calendar {

bool TOGGLE(engine::Table& pophol, engine::Date date) {
  if (date.isEmpty()) throw std::invalid_argument("TOGGLE needs a date");
  namespace f = store::fields;
  const engine::AppendLock lock(pophol);
  pophol.setOrder(store::POPHOL);
  const std::string key = date.dtos();
  if (pophol.seek(key)) {
    // A date stored twice by an earlier version of the program is cleared in one go.
    while (pophol.seek(key)) pophol.replace(f::HDATE, engine::Value(engine::Date()));
    return false;
  }
  if (pophol.seek(engine::Date().dtos())) {
    pophol.replace(f::HDATE, engine::Value(date));
  } else {
    pophol.append({{f::HDATE, engine::Value(date)}});
  }
  return true;
}

}  // namespace voltrell::calendar
