#pragma once
// One B+tree of a .CDX (a tag's keys, or the tag directory) over a PageStore. Entries are
// unique (key, record) pairs in ascending order; the root stays at its offset. Inserts split
// full nodes, removals free emptied nodes; every walk is bounded so that a damaged file
// (pointer out of range, cycle) ends in an IndexCorrupt error. Changes need a write batch.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/cdx/node.h"
#include "engine/cdx/page_store.h"

namespace voltrell::engine::cdx {

class Tree {
 public:
  struct Position {
    std::shared_ptr<const Node> leaf;
    std::size_t index = 0;
    EntryRef entry() const { return leaf->entries[index]; }
    std::uint32_t recno() const { return leaf->entries.recno(index); }
  };

  Tree(PageStore& store, std::uint32_t root, int keyLength, char pad);

  std::uint32_t root() const { return root_; }
  int keyLength() const { return keyLength_; }
  // The largest record number expected in the tree; leaf widths are sized from it.
  void setRecordHint(std::uint32_t maxRecno) { recordHint_ = maxRecno; }

  std::optional<Position> first();
  std::optional<Position> last();
  std::optional<Position> next(const Position& at);
  std::optional<Position> previous(const Position& at);
  // First entry for which `atOrAfter` holds; it must be false for a leading run of the
  // entries and true for the rest.
  std::optional<Position> lowerBound(const std::function<bool(const EntryRef&)>& atOrAfter);
  std::optional<Position> find(const std::string& key, std::uint32_t recno);

  bool insert(const std::string& key, std::uint32_t recno);  // false: already present
  bool remove(const std::string& key, std::uint32_t recno);  // false: not present

  // Every page of the tree; throws IndexCorrupt on a page reached twice.
  std::vector<std::uint32_t> pages();
  // Writes `entries` (sorted, unique) as a new tree in freshly allocated pages; returns
  // its root offset.
  static std::uint32_t build(PageStore& store, int keyLength, char pad, std::uint32_t recordHint,
                             std::span<const Entry> entries);

  // The node at `offset`; `pagesAhead` as PageStore::read when it is not cached.
  std::shared_ptr<const Node> load(std::uint32_t offset, std::uint32_t pagesAhead = 0);
  // The node at `offset` for a walk that passes it once: the cached node if there is one,
  // else one decoded into `scratch` from a page read through `run`; neither is cached.
  std::shared_ptr<const Node> passing(std::uint32_t offset, bool forward, PageRun& run,
                                      std::shared_ptr<Node>& scratch);
  // Changes whenever a node of the tree changes or the cached nodes are dropped, and differs
  // from every other tree's: a walk may follow a link it took from a leaf while it holds.
  std::uint64_t version() const { return version_; }
  // Whether the position's leaf is still the tree's current copy of that page.
  bool isCurrent(const Position& at) const;
  // Marks every cached node superseded, before the tree is replaced by another of the file.
  void retireNodes();

  // While holding, changed nodes stay in the node cache and their pages are encoded and
  // written by writeHeld() (or when the cache lets them go), once however often they changed.
  void holdWrites();
  void writeHeld();
  void dropHeld();  // the batch they belong to is dropped

 private:
  struct Step {
    std::shared_ptr<const Node> node;
    std::size_t index = 0;
  };
  // The leftmost or rightmost leaf; null for an interior root without entries.
  std::shared_ptr<const Node> edgeLeaf(bool rightmost);
  std::vector<Step> descend(const std::string& key, std::uint32_t recno);
  void rewrite(std::vector<Step>& path, std::size_t level, Node node, bool tail);
  // Gives the interior node at `level` of the path, and those above it as far as the entry
  // is their last one too, the new last entry of the node below.
  void relabelAncestors(std::vector<Step>& path, std::size_t level, const Entry& label);
  // What entry `at` of a leaf's entries adds to their keyBytes.
  int entryKeyBytes(const Entries& entries, std::size_t at) const;
  // The pieces an overfull node splits into; none when the node fits its page (a leaf's
  // keyBytes must be known).
  std::vector<Entries> split(const Node& node, bool tail) const;
  void writeNode(Node&& node);
  // Sets the left or right link (`field`: node::kLeft or node::kRight) of the node at `offset`.
  void relink(std::uint32_t offset, int field, std::uint32_t link);
  [[noreturn]] void corrupt(const std::string& what) const;
  void decode(const Page& page, Node& node) const;  // node.offset set
  void changed();                                   // gives the tree a new version

  PageStore* store_;
  std::uint32_t root_;
  int keyLength_;
  char pad_;
  std::uint32_t recordHint_ = 1;
  std::uint64_t epoch_ = 0;
  std::uint64_t version_ = 0;
  // `held`: the node is newer than its page, which writeHeld() or its eviction writes.
  void remember(std::shared_ptr<Node> node, bool held = false);
  bool isHeld(std::uint32_t offset) const;
  void forget(std::uint32_t offset);
  void evict(std::uint32_t offset);  // writes a held node first
  static std::size_t heapSize(const Node& node);

  // Interior nodes are changed in place when they get a new label (relabelAncestors): only
  // the cache and a descent's path refer to them, while cursors hold leaves.
  struct CachedNode {
    std::shared_ptr<Node> node;
    std::size_t bytes = 0;  // heapSize when cached
    bool held = false;
  };
  std::unordered_map<std::uint32_t, CachedNode> cache_;
  std::size_t cacheBytes_ = 0;
  // Offsets oldest first, for eviction; an offset erased and cached again is listed again,
  // and its older listing may evict it early.
  std::deque<std::uint32_t> cacheOrder_;
  bool holding_ = false;
  std::size_t heldCount_ = 0;  // cached nodes newer than their pages
};

// Writes `node` (a leaf or interior node of a tree with this key length) into its page.
void writeNodePage(PageStore& store, const Node& node, int keyLength, char pad,
                   std::uint32_t recordHint);

}  // namespace voltrell::engine::cdx
