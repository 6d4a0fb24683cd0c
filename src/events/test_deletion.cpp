/*
 * Deletes one test from two tables, choosing the copy's next row before anything is removed.
 */
#include "events/test_deletion.h"

#include <cstdint>
#include <string>

#include "store/schema.h"

namespace voltrell::events {

bool deleteSelectedTest(engine::Table& events, engine::Table& copy) {
  if (copy.eof() || copy.bof()) return false;
  const std::string key =
      copy.text(store::fields::ASSETNO) + copy.date(store::fields::EDATE).dtos();
  const std::uint32_t selected = copy.recno();
  // The neighbour is looked up while the selected row still has its place in the order; stepping
  // back off the top means it was first, and go() then returns to it.
  copy.skip(-1);
  const bool first = copy.bof();
  const std::uint32_t newer = first ? selected : copy.recno();
  copy.go(selected);

  const std::string order = events.order();
  const bool onRecord = !events.eof() && !events.bof();
  const std::uint32_t was = events.recno();
  events.setOrder(store::POPEVNT1);
  if (events.seek(key)) events.deleteRecord();
  events.setOrder(order);
  if (onRecord) events.go(was);

  copy.deleteRecord();
  if (first) {
    copy.goTop();
  } else {
    copy.go(newer);
  }
  return true;
}

}  // namespace voltrell::events
