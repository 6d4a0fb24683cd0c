/*
 * Maps the list's orders to tags and changes a table's order without losing its record, by taking
 * its place and restoring that under the new tag.
 */
#include "register/register_orders.h"

#include "store/schema.h"

namespace voltrell::registers {

const char* tagOf(RegisterOrder order) {
  switch (order) {
    case RegisterOrder::Description:
      return store::POPASS2;
    case RegisterOrder::SerialNumber:
      return store::POPASS3;
    case RegisterOrder::Reference:
      return store::POPASS4;
  }
  return store::POPASS2;
}

void setOrderKeepingRecord(engine::Table& table, const char* tag) {
  TablePlace(table).restoreIn(tag);
}

}  // namespace voltrell::registers
