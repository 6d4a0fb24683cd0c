#pragma once
// The check of a table's structural index against its records, as `xbase check` and the
// check of a restored database run it: every tag must hold exactly the right key of every
// record, and the table's index flag must agree with the index file beside it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace voltrell::engine {

struct IndexCheck {
  bool hasIndex = false;  // the table is marked as indexed and its index file exists
  std::size_t tags = 0;
  std::uint32_t records = 0;
  std::vector<std::string> problems;  // one line each; empty when the index agrees
};

// Opens the table shared and read-only. A damaged index is a problem, not a failure; a table
// that cannot be read throws EngineError.
IndexCheck checkTableIndex(const std::filesystem::path& table);

}  // namespace voltrell::engine
