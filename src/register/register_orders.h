#pragma once
// The orders the register lists its appliances in, and the table's place in one of them.
// A procedure that moves a table for a search takes a TablePlace first and puts it back.

#include <cstdint>
#include <string>

#include "engine/table.h"

namespace voltrell::registers {

// The list's orders, by the tags of POPASSET.
enum class RegisterOrder { Description, SerialNumber, Reference };
const char* tagOf(RegisterOrder order);  // POPASS2, POPASS3, POPASS4

// A table's order and record (or its end), kept while a search moves it.
class TablePlace {
 public:
  explicit TablePlace(engine::Table& table);
  void restore() const { restoreIn(order_); }
  // The same record (or end) in another order.
  void restoreIn(const std::string& order) const;

 private:
  engine::Table& table_;
  std::string order_;
  std::uint32_t recno_;
  bool eof_;
  bool bof_;
};

// Sets the table's order and keeps it on the record it stood on (at the end when none).
void setOrderKeepingRecord(engine::Table& table, const char* tag);

}  // namespace voltrell::registers
