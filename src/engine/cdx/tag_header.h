#pragma once
// The 1024-byte header of a tag (and of the file, whose tree is the tag directory): root,
// key length, options, collation, direction and the expression pool.

#include <cstdint>
#include <string>

#include "engine/cdx/page_store.h"

namespace voltrell::engine::cdx {

struct TagHeader {
  std::uint32_t root = 0;
  int keyLength = 0;
  std::uint8_t options = 0;
  bool descending = false;
  std::string collation;  // empty for MACHINE
  std::string expression;
  std::string forClause;
};

// Reads the header at `offset`; throws IndexCorrupt when its fields contradict each other.
TagHeader readTagHeader(PageStore& store, std::uint32_t offset);
// Writes the header's two pages; the file header keeps its free list and change counter.
void writeTagHeader(PageStore& store, std::uint32_t offset, const TagHeader& header);

}  // namespace voltrell::engine::cdx
