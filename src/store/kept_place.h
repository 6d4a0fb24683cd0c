#pragma once
// Puts a table's index order and current record back as they were when it was made, once the
// scope ends: the frame of the procedures that search a table their caller stands on. A
// caller that stood past the end is put past the end again. release() keeps the table where
// it then stands.

#include <cstdint>
#include <string>

#include "engine/table.h"

namespace voltrell::store {

class KeptPlace {
 public:
  explicit KeptPlace(engine::Table& table)
      : table_(table), order_(table.order()), recno_(table.recno()), atEnd_(table.eof()) {}
  ~KeptPlace() {
    if (released_) return;
    table_.setOrder(order_);
    if (!atEnd_ && recno_ >= 1 && recno_ <= table_.recordCount()) {
      table_.go(recno_);
    } else {
      table_.goBottom();
      if (!table_.eof()) table_.skip();
    }
  }
  void release() { released_ = true; }
  KeptPlace(const KeptPlace&) = delete;
  KeptPlace& operator=(const KeptPlace&) = delete;

 private:
  engine::Table& table_;
  std::string order_;
  std::uint32_t recno_;
  bool atEnd_;
  bool released_ = false;
};

}  // namespace voltrell::store
