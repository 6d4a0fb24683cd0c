#pragma once
// The whole number at the start of a stored number text, as the numbering of appliances and
// references reads it: leading blanks skipped, digits read up to the first character that is
// not one; a text that does not begin with a digit reads as 0.

#include <cstdint>
#include <string_view>

namespace voltrell::common {

std::int64_t leadingNumber(std::string_view text);

}  // namespace voltrell::common
