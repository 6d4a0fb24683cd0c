#pragma once
// A node of a tag's B+tree as held in memory: the decoded entries of one page. Leaf entries
// are (key, record); interior entries add the child page whose last entry they repeat.

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/cdx/cdx_format.h"

namespace voltrell::engine::cdx {

struct Entry {
  std::string key;  // exactly keyLength bytes
  std::uint32_t recno = 0;
  std::uint32_t child = 0;  // interior entries only
};

// Order of entries: key bytes unsigned, then record number.
inline int compareEntry(const Entry& a, const std::string& key, std::uint32_t recno) {
  if (int c = a.key.compare(key); c != 0) return c < 0 ? -1 : 1;
  return a.recno < recno ? -1 : (a.recno > recno ? 1 : 0);
}

struct Node {
  std::uint32_t offset = kNone;
  std::uint16_t attributes = 0;
  std::uint32_t left = kNone;
  std::uint32_t right = kNone;
  std::vector<Entry> entries;
  bool isLeaf() const { return (attributes & node::kLeafBit) != 0; }
  bool isRoot() const { return (attributes & node::kRootBit) != 0; }
};

}  // namespace voltrell::engine::cdx
