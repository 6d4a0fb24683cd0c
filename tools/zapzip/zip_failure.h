#pragma once
// The one failure of the zip program: a one-line message that names the archive, the folder
// or the entry and what was wrong with it.

#include <stdexcept>
#include <string>

namespace voltrell::zapzip {

class ZipFailure : public std::runtime_error {
 public:
  explicit ZipFailure(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace voltrell::zapzip
