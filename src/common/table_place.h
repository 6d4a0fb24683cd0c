#pragma once
// A table's order and record (or its end), taken before a search or a read moves the table's
// one cursor and put back afterwards, so that the caller's place is as it was.

#include <cstdint>
#include <string>

#include "engine/table.h"

namespace voltrell::common {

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

}  // namespace voltrell::common
