/*
 * Builds a B+tree bottom up from sorted entries. packLeaves fills leaf pages in memory and
 * remembers the last entry of each; writeTree turns those entries into labels for the level above,
 * groups the labels into nodes and repeats this until a single group is left, which becomes the
 * root. Pages are allocated level by level, so a child's offset is known before the node that
 * points to it is encoded.
 */
#include "engine/cdx/tree_build.h"

#include <algorithm>
#include <span>

#include "engine/cdx/interior_codec.h"
#include "engine/cdx/leaf_codec.h"
#include "engine/cdx/page_bytes.h"

namespace voltrell::engine::cdx {

namespace {

void putNodeHeader(Page& page, std::uint16_t attributes, std::size_t count, std::uint32_t left,
                   std::uint32_t right) {
  putLe16(page.data() + node::kAttributes, attributes);
  putLe16(page.data() + node::kKeyCount, static_cast<std::uint32_t>(count));
  putLe32(page.data() + node::kLeft, left);
  putLe32(page.data() + node::kRight, right);
}

// Links the pages of one level left to right in their offsets and writes them.
void writeLevel(PageStore& store, std::vector<Page>& pages, const std::vector<std::size_t>& counts,
                std::uint16_t attributes, const std::vector<std::uint32_t>& offsets) {
  // Sibling links need the offsets of the whole level, so the node headers are filled in only
  // here.
  for (std::size_t i = 0; i < pages.size(); ++i) {
    putNodeHeader(pages[i], attributes, counts[i], i == 0 ? kNone : offsets[i - 1],
                  i + 1 == pages.size() ? kNone : offsets[i + 1]);
  }
  store.writePages(offsets, pages);
}

}  // namespace

PackedLeaves packLeaves(const Entries& sorted, int keyLength, char pad, std::uint32_t recordHint) {
  std::uint32_t hint = recordHint;
  // One set of widths serves all the leaves, so it has to allow for the largest record number in
  // any of them.
  for (std::size_t i = 0; i < sorted.size(); ++i) hint = std::max(hint, sorted.recno(i));
  const LeafWidths widths = leafWidths(keyLength, hint);
  PackedLeaves out;
  std::size_t from = 0;
  // The test comes last so that an empty input still gives a page. While entries remain, fillLeaf
  // must take at least one, or the loop would not advance.
  do {
    Page& page = out.pages.emplace_back();
    const std::size_t n = fillLeaf(sorted, from, widths, keyLength, pad, page);
    // The count travels inside the page; writeTree reads it back when it fills in the full header.
    putLe16(page.data() + node::kKeyCount, static_cast<std::uint32_t>(n));
    from += n;
    if (n > 0) out.lastEntries.push_back(sorted[from - 1].copy());
  } while (from < sorted.size());
  return out;
}

std::uint32_t writeTree(PageStore& store, PackedLeaves leaves, int keyLength) {
  std::vector<Page>& pages = leaves.pages;
  if (pages.size() == 1) {
    const std::uint32_t root = store.allocate();
    Page& page = pages.front();
    // A lone leaf is also the root, so it carries both bits and has no siblings.
    putNodeHeader(page, node::kLeafBit | node::kRootBit, getLe16(page.data() + node::kKeyCount),
                  kNone, kNone);
    store.write(root, page);
    return root;
  }
  std::vector<std::size_t> counts;
  for (const Page& page : pages) counts.push_back(getLe16(page.data() + node::kKeyCount));
  std::vector<std::uint32_t> offsets = store.allocateMany(static_cast<std::uint32_t>(pages.size()));
  writeLevel(store, pages, counts, node::kLeafBit, offsets);

  // Interior levels: full nodes of labels, one level above the other, up to a single root.
  std::vector<Entry> level;
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    Entry& label = level.emplace_back(std::move(leaves.lastEntries[i]));
    label.child = offsets[i];
  }
  // A node must hold at least two labels, or the levels would never shrink to a root. With a
  // capacity of 10, 25 leaves give nodes of 10, 10 and 5 labels, then a root with 3.
  const std::size_t capacity = interiorCapacity(keyLength);
  while (true) {
    std::vector<std::span<const Entry>> groups;
    for (std::span<const Entry> rest(level); !rest.empty();) {
      const std::size_t n = std::min(rest.size(), capacity);
      groups.push_back(rest.first(n));
      rest = rest.subspan(n);
    }
    if (groups.size() == 1) {
      const std::uint32_t root = store.allocate();
      Page page{};
      putNodeHeader(page, node::kRootBit, groups[0].size(), kNone, kNone);
      encodeInterior(groups[0], keyLength, page);
      store.write(root, page);
      return root;
    }
    offsets = store.allocateMany(static_cast<std::uint32_t>(groups.size()));
    std::vector<Page> nodes(groups.size());
    counts.clear();
    for (std::size_t i = 0; i < groups.size(); ++i) {
      encodeInterior(groups[i], keyLength, nodes[i]);
      counts.push_back(groups[i].size());
    }
    writeLevel(store, nodes, counts, 0, offsets);
    std::vector<Entry> above;
    for (std::size_t i = 0; i < groups.size(); ++i) {
      // The entries are sorted, so a node's last label is also the last entry of everything below
      // it. The copy keeps that key and points to the node instead of the page beneath.
      Entry& label = above.emplace_back(groups[i].back());
      label.child = offsets[i];
    }
    // Replaced only now, because the groups are spans into the old level.
    level = std::move(above);
  }
}

}  // namespace voltrell::engine::cdx
