/*
 * Builds the number digit by digit from the first non-blank character; a text of blanks skips the
 * loop and gives 0.
 */
#include "common/leading_number.h"

#include <limits>

namespace voltrell::common {

std::int64_t leadingNumber(std::string_view text) {
  std::size_t at = text.find_first_not_of(' ');
  std::int64_t number = 0;
  // Below this bound, number * 10 + 9 still fits in 64 bits. A longer run of digits stops here and
  // returns what was read so far.
  constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max() / 10 - 9;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && number < kLargest; ++at) {
    number = number * 10 + (text[at] - '0');
  }
  return number;
}

}  // namespace voltrell::common
