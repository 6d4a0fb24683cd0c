#include "common/holiday_table.h"

#include "engine/table.h"

namespace voltrell::common {

namespace {

// Puts a table back at the order and record it had; a cursor that stood past the end goes
// past the end again.
void restoreCursor(engine::Table& table, const std::string& order, std::uint32_t recno, bool eof) {
  table.setOrder(order);
  if (!eof) {
    table.go(recno);
    return;
  }
  table.goBottom();
  if (!table.eof()) table.skip(1);
}

}  // namespace

bool isHoliday(engine::Table& pophol, engine::Date date) {
  if (date.isEmpty()) return false;
  const std::string order = pophol.order();
  const std::uint32_t recno = pophol.recno();
  const bool eof = pophol.eof();
  pophol.setOrder("POPHOL");
  const std::string key = date.dtos();
  const bool found = pophol.seek(std::string_view(key));
  restoreCursor(pophol, order, recno, eof);
  return found;
}

HolidayTest holidaysIn(engine::Table& pophol) {
  return [&pophol](engine::Date date) { return isHoliday(pophol, date); };
}

}  // namespace voltrell::common
