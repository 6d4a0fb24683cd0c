#pragma once
// Bulk building of a B+tree from sorted entries: the leaves are filled in memory first (a step
// that needs no file, so that the tags of one build can fill theirs at the same time), then
// placed in fresh pages with the interior levels above them, each level's run of new pages at
// the end of the file in one write.

#include <cstdint>
#include <vector>

#include "engine/cdx/node.h"
#include "engine/cdx/page_store.h"

namespace voltrell::engine::cdx {

struct PackedLeaves {
  std::vector<Page> pages;         // at least one: an empty tree is one empty leaf
  std::vector<Entry> lastEntries;  // each page's last entry (none for an empty tree)
};

// Fills leaves with `sorted` (unique entries in order), sized for records up to recordHint
// or the largest record among them.
PackedLeaves packLeaves(const Entries& sorted, int keyLength, char pad, std::uint32_t recordHint);

// Writes the leaves and the interior levels above them in freshly allocated pages (inside a
// write batch); returns the root's offset.
std::uint32_t writeTree(PageStore& store, PackedLeaves leaves, int keyLength);

}  // namespace voltrell::engine::cdx
