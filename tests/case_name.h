#pragma once
// Readable names for the cases of parameterised tests, so that a run lists and a failure
// names its case instead of a dump of the parameter's bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace voltrell {

// "<index>_<text>", each run of characters that a test name cannot hold (anything but ASCII
// letters and digits) turned into one "_"; the index keeps alike texts apart.
inline std::string caseName(std::size_t index, std::string_view text) {
  std::string name = std::to_string(index) + '_';
  for (const char c : text) {
    const bool fits = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (fits) {
      name += c;
    } else if (name.back() != '_') {
      name += '_';
    }
  }
  if (name.back() == '_') name.pop_back();
  return name;
}

}  // namespace voltrell
