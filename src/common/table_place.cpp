/*
 * Replays cursor moves on the table it was built from, which must outlive it.
 */
#include "common/table_place.h"

namespace voltrell::common {

TablePlace::TablePlace(engine::Table& table)
    : table_(table),
      order_(table.order()),
      recno_(table.recno()),
      eof_(table.eof()),
      bof_(table.bof()) {}

void TablePlace::restoreIn(const std::string& order) const {
  if (table_.order() != order) table_.setOrder(order);
  if (eof_) {
    table_.goBottom();
    // An end has no record for go(); stepping off the last one reaches it.
    if (!table_.eof()) table_.skip(1);
  } else if (bof_) {
    table_.goTop();
    if (!table_.eof()) table_.skip(-1);
  } else {
    table_.go(recno_);
  }
}

}  // namespace voltrell::common
