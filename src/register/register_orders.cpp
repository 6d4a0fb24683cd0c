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

TablePlace::TablePlace(engine::Table& table)
    : table_(table),
      order_(table.order()),
      recno_(table.recno()),
      eof_(table.eof()),
      bof_(table.bof()) {}

void TablePlace::restoreIn(const std::string& order) const {
  table_.setOrder(order);
  if (eof_) {
    table_.goBottom();
    if (!table_.eof()) table_.skip(1);
  } else if (bof_) {
    table_.goTop();
    if (!table_.eof()) table_.skip(-1);
  } else {
    table_.go(recno_);
  }
}

void setOrderKeepingRecord(engine::Table& table, const char* tag) { TablePlace(table).restoreIn(tag); }

}  // namespace voltrell::registers
