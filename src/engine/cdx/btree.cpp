/*
 * Keeps (key, record number) entries in order in a tree of pages and caches the decoded nodes.
 * Searches descend from the root, where an interior entry carries the last key and record number
 * of its child, and then follow the linked leaves. insert() and remove() take the path from
 * descend(), edit a copy of the leaf and pass it to rewrite(), which splits, unlinks or relabels
 * upwards as needed. After holdWrites(), changed nodes are only marked held in the cache; their
 * pages are written by writeHeld() or on eviction. A change of the store's epoch makes load()
 * discard the whole cache.
 */
#include "engine/cdx/btree.h"

#include <algorithm>
#include <atomic>
#include <unordered_set>

#include "engine/cdx/interior_codec.h"
#include "engine/cdx/leaf_codec.h"
#include "engine/cdx/page_bytes.h"
#include "engine/cdx/tree_build.h"
#include "engine/error.h"

namespace voltrell::engine::cdx {

namespace {

constexpr std::size_t kMaxDepth = 32;
// Decoded nodes kept per tree, bounded by their approximate heap size: a node of short keys
// takes about 4 KiB, one of long keys several times that.
constexpr std::size_t kNodeCacheBytes = 24u << 20;
// Pages read with a leaf that a forward walk reaches from the file: 8 KiB in one read.
constexpr std::uint32_t kLeafPagesAhead = 15;

// The hint is a lower limit: hint 100 with records 7 and 250 gives 250. Leaf widths are derived
// from the result, so they cover the largest number in the page even when the hint is too low.
template <class List>
std::uint32_t maxRecno(const List& entries, std::uint32_t hint) {
  std::uint32_t top = hint;
  for (std::size_t i = 0; i < entries.size(); ++i) top = std::max(top, EntryRef(entries[i]).recno);
  return top;
}

// Index of the first entry for which `atOrAfter` holds (false for a leading run, true for the
// rest), or entries.size().
template <class Predicate>
std::size_t partitionIndex(const Entries& entries, const Predicate& atOrAfter) {
  auto it = std::partition_point(entries.begin(), entries.end(),
                                 [&](const EntryRef& e) { return !atOrAfter(e); });
  return it.index();
}

// Index of the first entry >= (key, recno), or entries.size().
std::size_t lowerIndex(const Entries& entries, const std::string& key, std::uint32_t recno) {
  return partitionIndex(entries,
                        [&](const EntryRef& e) { return compareEntry(e, key, recno) >= 0; });
}

// Writes a node of these entries into its page.
template <class List>
void writePage(PageStore& store, const Node& node, const List& entries, int keyLength, char pad,
               std::uint32_t recordHint) {
  Page page{};
  putLe16(page.data() + node::kAttributes, node.attributes);
  putLe16(page.data() + node::kKeyCount, static_cast<std::uint32_t>(entries.size()));
  putLe32(page.data() + node::kLeft, node.left);
  putLe32(page.data() + node::kRight, node.right);
  if (node.isLeaf()) {
    encodeLeaf(entries, leafWidths(keyLength, maxRecno(entries, recordHint)), keyLength, pad, page);
  } else {
    encodeInterior(entries, keyLength, page);
  }
  store.write(node.offset, page);
}

}  // namespace

Tree::Tree(PageStore& store, std::uint32_t root, int keyLength, char pad)
    : store_(&store), root_(root), keyLength_(keyLength), pad_(pad), epoch_(store.epoch()) {
  changed();
}

// The counter is shared by all trees, so a version number seen on one tree is never given to
// another, nor repeated after a later change.
void Tree::changed() {
  static std::atomic<std::uint64_t> versions{0};
  version_ = ++versions;
}

void Tree::corrupt(const std::string& what) const {
  throw EngineError(ErrorKind::Corrupt, ErrorNumber::IndexCorrupt, "Index is damaged: " + what,
                    store_->name());
}

std::shared_ptr<const Node> Tree::load(std::uint32_t offset, std::uint32_t pagesAhead) {
  // Nodes decoded under another epoch may no longer match the store. They are marked superseded
  // before the cache lets them go, because a Position can still own one and isCurrent() must then
  // refuse it.
  if (epoch_ != store_->epoch()) {
    retireNodes();
    cache_.clear();
    cacheOrder_.clear();
    cacheBytes_ = 0;
    heldCount_ = 0;  // their batch was dropped with the cache
    epoch_ = store_->epoch();
    changed();
  }
  if (auto it = cache_.find(offset); it != cache_.end()) return it->second.node;
  if (offset < kHeaderSize) corrupt("node pointer " + hex(offset) + " points into the header");
  auto node = std::make_shared<Node>();
  node->offset = offset;
  decode(store_->read(offset, pagesAhead), *node);
  remember(node);
  return node;
}

// Reads a node for a walk without adding it to the cache, so a long scan does not push out other
// nodes. The scratch node is reused for the next page unless someone still shares it, in which
// case a new one is made and the earlier result stays intact. Cached nodes are preferred, since a
// held one is newer than its page.
std::shared_ptr<const Node> Tree::passing(std::uint32_t offset, bool forward, PageRun& run,
                                          std::shared_ptr<Node>& scratch) {
  if (epoch_ == store_->epoch()) {
    if (auto it = cache_.find(offset); it != cache_.end()) return it->second.node;
  }
  if (offset < kHeaderSize) corrupt("node pointer " + hex(offset) + " points into the header");
  if (!scratch || scratch.use_count() > 1) scratch = std::make_shared<Node>();
  scratch->offset = offset;
  scratch->entries.clear();
  decode(store_->readPassing(offset, forward, run), *scratch);
  return scratch;
}

void Tree::decode(const Page& page, Node& node) const {
  node.attributes = getLe16(page.data() + node::kAttributes);
  node.left = getLe32(page.data() + node::kLeft);
  node.right = getLe32(page.data() + node::kRight);
  if (node.isLeaf()) {
    decodeLeaf(page, node.offset, keyLength_, pad_, store_->name(), node.entries);
  } else {
    decodeInterior(page, node.offset, keyLength_, store_->name(), node.entries);
    if (node.entries.empty() && !node.isRoot()) {
      corrupt("interior node " + hex(node.offset) + " has no entries");
    }
  }
}

std::size_t Tree::heapSize(const Node& node) {
  // The node with its shared-pointer control block, and its entries' buffers.
  return (sizeof(Node) + 16 + 8 + 15) / 16 * 16 + node.entries.heapBytes();
}

// Adds a decoded node or replaces the one at its offset; the replaced node is marked superseded so
// that positions in it are no longer current. Eviction goes by order of first entry, not by last
// use, and a rewritten node keeps its old place. The node just passed in can therefore be evicted
// at once, and callers must not count on finding it in the cache.
void Tree::remember(std::shared_ptr<Node> node, bool held) {
  std::uint32_t offset = node->offset;
  const std::size_t bytes = heapSize(*node);
  cacheBytes_ += bytes;
  if (auto it = cache_.find(offset); it != cache_.end()) {  // a rewritten node keeps its place
    cacheBytes_ -= it->second.bytes;
    heldCount_ -= it->second.held ? 1 : 0;
    it->second.node->superseded = true;
    it->second = CachedNode{std::move(node), bytes, held};
  } else {
    cache_.emplace(offset, CachedNode{std::move(node), bytes, held});
    cacheOrder_.push_back(offset);
  }
  heldCount_ += held ? 1 : 0;
  while (cacheBytes_ > kNodeCacheBytes && cache_.size() > 1 && !cacheOrder_.empty()) {
    evict(cacheOrder_.front());
    cacheOrder_.pop_front();
  }
  // forget() leaves its offset in the list, so the list can outgrow the cache. With 10 cached
  // nodes it is tidied once it holds more than 84 offsets.
  if (cacheOrder_.size() > 2 * cache_.size() + 64) {
    // Drop offsets of nodes erased meanwhile, and later listings of one offset.
    std::unordered_set<std::uint32_t> listed;
    std::erase_if(cacheOrder_,
                  [&](std::uint32_t o) { return !cache_.count(o) || !listed.insert(o).second; });
  }
}

void Tree::forget(std::uint32_t offset) {
  if (auto it = cache_.find(offset); it != cache_.end()) {
    cacheBytes_ -= it->second.bytes;
    heldCount_ -= it->second.held ? 1 : 0;
    it->second.node->superseded = true;
    cache_.erase(it);
  }
}

// A held node is newer than its page, so it is written before it is dropped; forget() alone would
// lose the change.
void Tree::evict(std::uint32_t offset) {
  if (auto it = cache_.find(offset); it != cache_.end() && it->second.held) {
    const Node& node = *it->second.node;
    writeNodePage(*store_, node, keyLength_, pad_, node.recordHint);
  }
  forget(offset);
}

bool Tree::isHeld(std::uint32_t offset) const {
  auto it = cache_.find(offset);
  return it != cache_.end() && it->second.held;
}

void Tree::holdWrites() { holding_ = true; }

// Writes the held nodes in ascending page order and ends the batch. Each is encoded with the
// record hint stored in it by writeNode(), not the present one: a hint grown since then could
// widen the entries beyond what split() found to fit.
void Tree::writeHeld() {
  std::vector<std::uint32_t> offsets;
  if (heldCount_ > 0) {
    for (const auto& [offset, cached] : cache_) {
      if (cached.held) offsets.push_back(offset);
    }
  }
  std::sort(offsets.begin(), offsets.end());
  for (std::uint32_t offset : offsets) {
    CachedNode& cached = cache_.at(offset);
    writeNodePage(*store_, *cached.node, keyLength_, pad_, cached.node->recordHint);
    cached.held = false;
  }
  heldCount_ = 0;
  holding_ = false;
}

// Ends the batch without writing: only the marks are cleared, and the nodes themselves stay cached
// until load() meets a new epoch.
void Tree::dropHeld() {
  changed();
  for (auto& [offset, cached] : cache_) cached.held = false;
  heldCount_ = 0;
  holding_ = false;
}

// A position survives changes to other leaves; it expires when its own leaf is replaced or
// forgotten, or the store's epoch moves on.
bool Tree::isCurrent(const Position& at) const {
  return epoch_ == store_->epoch() && !at.leaf->superseded;
}

void Tree::retireNodes() {
  changed();
  for (auto& [offset, cached] : cache_) cached.node->superseded = true;
}

std::shared_ptr<const Node> Tree::edgeLeaf(bool rightmost) {
  auto node = load(root_);
  for (std::size_t depth = 0; !node->isLeaf(); ++depth) {
    if (depth > kMaxDepth) corrupt("tree deeper than " + std::to_string(kMaxDepth) + " levels");
    if (node->entries.empty()) return nullptr;  // an empty root
    node = load(rightmost ? node->entries.back().child : node->entries.front().child);
  }
  return node;
}

std::optional<Tree::Position> Tree::first() {
  auto node = edgeLeaf(false);
  if (!node) return std::nullopt;
  // An empty leaf has no entry to stand on, so next() is started from it and walks right to the
  // first leaf that has one.
  if (node->entries.empty()) return next(Position{node, 0});
  return Position{node, 0};
}

std::optional<Tree::Position> Tree::last() {
  auto node = edgeLeaf(true);
  if (!node) return std::nullopt;
  if (node->entries.empty()) return previous(Position{node, 0});
  return Position{node, node->entries.size() - 1};
}

// Moves within the leaf if it can, otherwise along the right links past empty leaves. Each leaf
// reached must link back to the one before it, and the walk may not take more steps than the store
// has pages, so a damaged chain ends in an error instead of an endless loop.
std::optional<Tree::Position> Tree::next(const Position& at) {
  if (at.index + 1 < at.leaf->entries.size()) return Position{at.leaf, at.index + 1};
  auto node = at.leaf;
  const bool passedAny = !node->entries.empty();
  const EntryRef passed = passedAny ? node->entries.back() : EntryRef{};
  for (std::uint32_t steps = 0; node->right != kNone; ++steps) {
    if (steps > store_->pageCount()) corrupt("leaf chain loops at " + hex(node->offset));
    auto right = load(node->right, kLeafPagesAhead);
    if (!right->isLeaf() || right->left != node->offset) {
      corrupt("leaf " + hex(node->offset) + " has a broken right link");
    }
    node = right;
    if (node->entries.empty()) continue;
    // Keys ascend along the chain: a link back to earlier keys is a loop.
    if (passedAny && compareEntry(node->entries.front(), passed.key, passed.recno) <= 0) {
      corrupt("leaf " + hex(node->offset) + " does not continue the key order");
    }
    return Position{node, 0};
  }
  return std::nullopt;
}

std::optional<Tree::Position> Tree::previous(const Position& at) {
  // An index equal to the entry count is accepted as the place just after the last entry, so
  // stepping back from it gives that last entry.
  if (at.index > 0 && at.index <= at.leaf->entries.size()) return Position{at.leaf, at.index - 1};
  auto node = at.leaf;
  const bool passedAny = !node->entries.empty();
  const EntryRef passed = passedAny ? node->entries.front() : EntryRef{};
  for (std::uint32_t steps = 0; node->left != kNone; ++steps) {
    if (steps > store_->pageCount()) corrupt("leaf chain loops at " + hex(node->offset));
    auto left = load(node->left);
    if (!left->isLeaf() || left->right != node->offset) {
      corrupt("leaf " + hex(node->offset) + " has a broken left link");
    }
    node = left;
    if (node->entries.empty()) continue;
    if (passedAny &&
        compareEntry(passed, node->entries.back().key, node->entries.back().recno) <= 0) {
      corrupt("leaf " + hex(node->offset) + " does not continue the key order");
    }
    return Position{node, node->entries.size() - 1};
  }
  return std::nullopt;
}

// The predicate must be false for a leading run of entries and true for the rest, as each node is
// searched by halving. With child labels 10, 20 and 30 and a bound of 15, the second child is
// entered, since the first ends at 10. If no label qualifies, nothing in the tree does. A leaf may
// still end before the bound its label promised; the answer is then the next leaf's first entry.
std::optional<Tree::Position> Tree::lowerBound(
    const std::function<bool(const EntryRef&)>& atOrAfter) {
  auto node = load(root_);
  for (std::size_t depth = 0; !node->isLeaf(); ++depth) {
    if (depth > kMaxDepth) corrupt("tree deeper than " + std::to_string(kMaxDepth) + " levels");
    const std::size_t index = partitionIndex(node->entries, atOrAfter);
    if (index == node->entries.size()) return std::nullopt;
    node = load(node->entries[index].child);
  }
  const std::size_t index = partitionIndex(node->entries, atOrAfter);
  if (index < node->entries.size()) return Position{node, index};
  if (node->entries.empty()) return next(Position{node, 0});
  return next(Position{node, node->entries.size() - 1});
}

std::optional<Tree::Position> Tree::find(const std::string& key, std::uint32_t recno) {
  auto at = lowerBound([&](const EntryRef& e) { return compareEntry(e, key, recno) >= 0; });
  if (at && at->entry().recno == recno && at->entry().key == key) return at;
  return std::nullopt;
}

// Returns the steps from the root to the leaf, with the child index taken at each level and, in
// the leaf, the place where the entry is or would go. Unlike lowerBound(), an entry beyond all
// labels is led into the last child, so insert() can append it there.
std::vector<Tree::Step> Tree::descend(const std::string& key, std::uint32_t recno) {
  std::vector<Step> path;
  path.reserve(8);
  auto node = load(root_);
  while (true) {
    if (path.size() > kMaxDepth) {
      corrupt("tree deeper than " + std::to_string(kMaxDepth) + " levels");
    }
    std::size_t index = lowerIndex(node->entries, key, recno);
    if (node->isLeaf()) {
      path.push_back(Step{node, index});
      return path;
    }
    if (node->entries.empty()) corrupt("interior node " + hex(node->offset) + " is empty");
    index = std::min(index, node->entries.size() - 1);
    path.push_back(Step{node, index});
    auto child = load(node->entries[index].child);
    if (child->isRoot()) corrupt("node " + hex(child->offset) + " is marked root below the root");
    node = child;
  }
}

bool Tree::insert(const std::string& key, std::uint32_t recno) {
  auto path = descend(key, recno);
  const Step& at = path.back();
  const auto& entries = at.node->entries;
  if (at.index < entries.size() && entries[at.index].recno == recno &&
      entries[at.index].key == key) {
    return false;
  }
  Node node = at.node->withEntries(at.node->entries.inserted(at.index, EntryRef{key, recno, 0}));
  // A negative keyBytes means not yet counted, and rewrite() then counts the whole leaf. Otherwise
  // only the new entry's share is added.
  if (at.node->keyBytes >= 0)
    node.keyBytes = at.node->keyBytes + entryKeyBytes(node.entries, at.index);
  // The hint must grow before rewrite(), because split() sizes the entries by it.
  recordHint_ = std::max(recordHint_, recno);
  // True only for an append to the last leaf of the chain; split() then packs pages full instead
  // of halving them.
  bool tail = at.index + 1 == node.entries.size() && node.right == kNone;
  rewrite(path, path.size() - 1, std::move(node), tail);
  return true;
}

bool Tree::remove(const std::string& key, std::uint32_t recno) {
  auto path = descend(key, recno);
  const Step& at = path.back();
  const auto& entries = at.node->entries;
  if (at.index >= entries.size() || entries[at.index].recno != recno ||
      entries[at.index].key != key) {
    return false;
  }
  Node node = at.node->withEntries(entries.erased(at.index));
  if (at.node->keyBytes >= 0) node.keyBytes = at.node->keyBytes - entryKeyBytes(entries, at.index);
  rewrite(path, path.size() - 1, std::move(node), false);
  return true;
}

// The share of one entry in its leaf's key bytes, for a list that contains it: after an insertion,
// before a removal. An entry's cost depends on its predecessor, so the follower's cost changes as
// well. If the entry costs 5, and the follower 3 after it but 7 without it, the share is 5 + 3 - 7
// = 1.
int Tree::entryKeyBytes(const Entries& e, std::size_t at) const {
  const EntryRef entry = e[at];
  const EntryRef previous = at > 0 ? e[at - 1] : EntryRef{};
  const EntryRef* before = at > 0 ? &previous : nullptr;
  int bytes = leafKeyBytes(before, entry, keyLength_, pad_);
  if (at + 1 < e.size()) {
    const EntryRef next = e[at + 1];
    bytes +=
        leafKeyBytes(&entry, next, keyLength_, pad_) - leafKeyBytes(before, next, keyLength_, pad_);
  }
  return bytes;
}

// Returns the pieces a node must be cut into, or none when it fits its page; a leaf's keyBytes
// must be counted beforehand. Leaves are halved if both halves fit, otherwise filled one after
// another. With an interior capacity of 10, 11 entries become 6 and 5, or 10 and 1 at the tail,
// where ascending insertions would leave half-empty pages behind.
std::vector<Entries> Tree::split(const Node& node, bool tail) const {
  const Entries& all = node.entries;
  std::vector<Entries> pieces;
  auto greedy = [&](auto fit) {
    for (std::size_t from = 0; from < all.size();) {
      // At least one entry is taken each time, or the loop would not advance.
      const std::size_t n = std::max<std::size_t>(1, fit(from));
      pieces.push_back(all.slice(from, n));
      from += n;
    }
  };
  if (node.isLeaf()) {
    LeafWidths widths = leafWidths(keyLength_, maxRecno(all, recordHint_));
    if (static_cast<int>(all.size()) * widths.entryBytes + node.keyBytes <= leaf::kDataArea)
      return {};
    auto fit = [&](std::size_t from) { return leafFit(all, from, widths, keyLength_, pad_); };
    std::size_t half = all.size() / 2;
    if (!tail && fit(0) >= half && fit(half) == all.size() - half) {
      pieces.push_back(all.slice(0, half));
      pieces.push_back(all.slice(half, all.size() - half));
      return pieces;
    }
    greedy(fit);
    return pieces;
  }
  std::size_t capacity = interiorCapacity(keyLength_);
  if (all.size() <= capacity) return {};
  std::size_t chunk = tail ? capacity : (all.size() + 1) / 2;
  greedy([&](std::size_t from) { return std::min(all.size() - from, chunk); });
  return pieces;
}

// The hint is kept in the node because a held page is encoded later and must use the widths it was
// fitted for.
void Tree::writeNode(Node&& node) {
  changed();
  node.recordHint = recordHint_;
  if (!holding_) writeNodePage(*store_, node, keyLength_, pad_, recordHint_);
  remember(std::make_shared<Node>(std::move(node)), holding_);
}

// Carries a child's new last entry up the path, changing cached nodes in place. It stops at the
// first parent where the child is not the last one: at index 3 of 5 the parent's own last entry,
// and so the label above it, stays the same.
void Tree::relabelAncestors(std::vector<Step>& path, std::size_t level, const Entry& label) {
  changed();
  for (std::size_t l = level + 1; l-- > 0;) {
    auto it = cache_.find(path[l].node->offset);
    if (it == cache_.end() || it->second.node != path[l].node) {
      // The cache let it go meanwhile: change a copy the usual way. A new label never makes
      // an interior node split.
      Node parent = *path[l].node;
      parent.entries.relabel(path[l].index, label);
      rewrite(path, l, std::move(parent), false);
      return;
    }
    Node& parent = *it->second.node;
    const bool wasLast = path[l].index + 1 == parent.entries.size();
    parent.entries.relabel(path[l].index, label);
    if (!holding_) {
      writeNodePage(*store_, parent, keyLength_, pad_, recordHint_);
    } else if (!it->second.held) {
      it->second.held = true;
      ++heldCount_;
    }
    if (!wasLast) return;
  }
}

// `field` serves twice: it selects the member to change and is the byte position of that link in
// the page.
void Tree::relink(std::uint32_t offset, int field, std::uint32_t link) {
  changed();
  Node neighbour = *load(offset);
  (field == node::kLeft ? neighbour.left : neighbour.right) = link;
  if (isHeld(offset)) {  // its page is written later, with the widths it was fitted for
    remember(std::make_shared<Node>(std::move(neighbour)), true);
    return;
  }
  // Only the link changes in the page: encoding the leaf anew would size its entries from
  // the present record hint, which may have grown past what the page was filled for.
  Page page = store_->read(offset);
  putLe32(page.data() + field, link);
  store_->write(offset, page);
  remember(std::make_shared<Node>(std::move(neighbour)));
}

// Puts the changed node in place of the one at path[level] and repairs everything above it,
// calling itself for the parent when entries there come or go. The path owns the old nodes, so
// `before` stays readable even after the cache drops them.
void Tree::rewrite(std::vector<Step>& path, std::size_t level, Node node, bool tail) {
  changed();
  const bool isRoot = level == 0;
  const Node& before = *path[level].node;
  if (node.entries.empty() && !isRoot) {
    // An emptied node leaves the tree: unlink it and drop its entry from the parent.
    if (node.left != kNone) relink(node.left, node::kRight, node.right);
    if (node.right != kNone) relink(node.right, node::kLeft, node.left);
    forget(node.offset);
    store_->release(node.offset);
    Node parent = *path[level - 1].node;
    parent.entries.erase(path[level - 1].index);
    rewrite(path, level - 1, std::move(parent), false);
    return;
  }
  // The root cannot be released like other nodes, since root_ keeps naming its page.
  if (node.entries.empty()) {  // an emptied root becomes an empty leaf
    node.attributes = node::kRootBit | node::kLeafBit;
    writeNode(std::move(node));
    return;
  }
  if (node.isLeaf() && node.keyBytes < 0)
    node.keyBytes = leafKeyBytes(node.entries, keyLength_, pad_);
  auto pieces = split(node, tail);
  if (isRoot && !pieces.empty()) {
    // Keep the root's offset: the pieces move to new pages below a new interior root.
    std::vector<std::uint32_t> offsets;
    // All pages are allocated first because each piece stores the offset of the one to its right.
    for (std::size_t i = 0; i < pieces.size(); ++i) offsets.push_back(store_->allocate());
    Node root;
    root.offset = node.offset;
    root.attributes = node::kRootBit;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      Node piece;
      piece.offset = offsets[i];
      piece.attributes = static_cast<std::uint16_t>(node.attributes & node::kLeafBit);
      piece.left = i == 0 ? kNone : offsets[i - 1];
      piece.right = i + 1 == pieces.size() ? kNone : offsets[i + 1];
      const EntryRef lastEntry = pieces[i].back();
      root.entries.push_back(EntryRef{lastEntry.key, lastEntry.recno, offsets[i]});
      piece.entries = std::move(pieces[i]);
      writeNode(std::move(piece));
    }
    std::vector<Step> rootPath{Step{std::make_shared<const Node>(root), 0}};
    // The new root goes through rewrite() again, as it may itself have too many entries for one
    // page.
    rewrite(rootPath, 0, std::move(root), tail);
    return;
  }
  if (pieces.empty()) {
    // The parent's label repeats this node's last entry. Removing 20 from a leaf ending 15, 20
    // makes the label 15, while removing an earlier entry leaves the ancestors untouched.
    bool lastChanged =
        before.entries.empty() || compareEntry(before.entries.back(), node.entries.back().key,
                                               node.entries.back().recno) != 0;
    if (isRoot || !lastChanged) return writeNode(std::move(node));
    const Entry label = node.entries.back().copy();
    writeNode(std::move(node));
    relabelAncestors(path, level - 1, label);
    return;
  }
  // The first piece keeps the node's page, so the left neighbour's link stays valid and only the
  // right neighbour is relinked. In the parent, the one old entry gives way to one entry for each
  // piece.
  std::vector<std::uint32_t> offsets{node.offset};
  for (std::size_t i = 1; i < pieces.size(); ++i) offsets.push_back(store_->allocate());
  const std::uint32_t outerRight = node.right;
  Node parent = *path[level - 1].node;
  std::size_t at = path[level - 1].index;
  parent.entries.erase(at);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    Node piece;
    piece.offset = offsets[i];
    piece.attributes = node.attributes;
    piece.left = i == 0 ? node.left : offsets[i - 1];
    piece.right = i + 1 == pieces.size() ? outerRight : offsets[i + 1];
    const EntryRef lastEntry = pieces[i].back();
    parent.entries.insert(at + i, EntryRef{lastEntry.key, lastEntry.recno, offsets[i]});
    piece.entries = std::move(pieces[i]);
    writeNode(std::move(piece));
  }
  if (outerRight != kNone) relink(outerRight, node::kLeft, offsets.back());
  // The parent is packed full only if the pieces ended up last in it: a split in two at index 3 of
  // 4 entries gives 3 + 2 = 5, the new count.
  bool parentTail = tail && at + pieces.size() == parent.entries.size();
  rewrite(path, level - 1, std::move(parent), parentTail);
}

// Collects page offsets level by level from the root. A page reached twice is an error, which also
// stops a child pointer leading back up from looping.
std::vector<std::uint32_t> Tree::pages() {
  std::vector<std::uint32_t> out;
  std::unordered_set<std::uint32_t> seen;
  std::vector<std::uint32_t> level{root_};
  for (std::size_t depth = 0; !level.empty(); ++depth) {
    if (depth > kMaxDepth) corrupt("tree deeper than " + std::to_string(kMaxDepth) + " levels");
    std::vector<std::uint32_t> below;
    for (std::uint32_t offset : level) {
      if (!seen.insert(offset).second) corrupt("node " + hex(offset) + " is reached twice");
      out.push_back(offset);
      auto node = load(offset);
      if (!node->isLeaf()) {
        for (const EntryRef e : node->entries) below.push_back(e.child);
      }
    }
    level = std::move(below);
  }
  return out;
}

// Packs the entries in the order given, without sorting them, and writes straight to the store; no
// Tree object or node cache takes part.
std::uint32_t Tree::build(PageStore& store, int keyLength, char pad, std::uint32_t recordHint,
                          std::span<const Entry> entries) {
  return writeTree(store, packLeaves(Entries::of(entries), keyLength, pad, recordHint), keyLength);
}

void writeNodePage(PageStore& store, const Node& node, int keyLength, char pad,
                   std::uint32_t recordHint) {
  writePage(store, node, node.entries, keyLength, pad, recordHint);
}

}  // namespace voltrell::engine::cdx
