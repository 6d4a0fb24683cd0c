#pragma once
// The field list of `xbase create`: "CODE C(10), DESCRIP C(30), ACQUIRED D, PERIOD N(5,0)".
// Types C(len) N(len[,dec]) F(len[,dec]) take a width; D L M G I Y B T take none.

#include <stdexcept>
#include <string_view>
#include <vector>

#include "engine/field.h"

namespace voltrell::xbase {

class FieldListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Names upper case. Throws FieldListError naming the faulty item: bad name, unknown type,
// width missing or out of range, a name given twice, an empty list.
std::vector<engine::FieldSpec> parseFieldList(std::string_view text);

}  // namespace voltrell::xbase
