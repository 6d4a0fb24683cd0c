#pragma once
// A walk of one tag of an open .CDX a leaf at a time, or several leaves a block (TagLeafWalk).
// Each block runs as one read of the index: in shared use it first compares the file's change
// counter, so a block never mixes two states of the file. While the tree is unchanged the next
// leaf is the one the last one's link names, read with the pages around it outside the caches;
// otherwise the walk descends to the entry after the last one it handed out.

#include <memory>
#include <string>
#include <vector>

#include "engine/cdx/btree.h"
#include "engine/cdx/cdx_tag.h"
#include "engine/table_index.h"

namespace voltrell::engine::cdx {

class LeafWalk final : public TagLeafWalk {
 public:
  LeafWalk(CdxTag& tag, bool forward);

  void fromEnd() override;
  void fromKey(std::string_view key) override;
  void fromRecord(std::uint32_t recno, const RecordView& record) override;
  bool next(std::string& keys, std::vector<std::uint32_t>& recnos, std::size_t most = SIZE_MAX,
            bool acrossLeaves = false) override;

 private:
  enum class From {
    End,         // the first entry in the walk's direction
    Key,         // the first entry whose key reaches `key` (a leading part)
    Entry,       // (key, recno) or the first entry past where it would be
    AfterEntry,  // the first entry past (key, recno)
    Record,      // the entry of `recno`, found by walking the leaves (keys not computable)
    Over,
  };
  struct Place {
    From from = From::End;
    std::string key;
    std::uint32_t recno = 0;
    // After a block: the leaf it came from, the next one in the walk's direction, and the
    // state of the tree and file they were read in.
    bool linked = false;
    std::uint32_t leaf = 0;
    std::uint32_t nextLeaf = 0;
    std::uint64_t epoch = 0;
    std::uint64_t version = 0;
    std::uint64_t writes = 0;
  };
  void start(From from, std::string key = {}, std::uint32_t recno = 0);
  // Adds the entries of one leaf from `place` on to the block (at most `most`) and moves
  // `place` past them; false when the walk is over.
  bool step(Place& place, std::size_t most, std::string& keys, std::vector<std::uint32_t>& recnos);
  bool followLink(Place& place, std::size_t most, std::string& keys,
                  std::vector<std::uint32_t>& recnos);
  std::optional<Tree::Position> position(const Place& place);
  // Adds the entries of `leaf` from `index` towards its end in the walk's direction, at most
  // `most`; a leaf not handed out to its end is found again by key for the next block.
  void emit(Place& place, const Node& leaf, std::size_t index, std::size_t most, std::string& keys,
            std::vector<std::uint32_t>& recnos);
  [[noreturn]] void corrupt(const std::string& what) const;

  CdxTag& tag_;
  bool treeForward_;  // the walk goes towards higher keys
  Place place_;
  PageRun run_;
  std::shared_ptr<Node> scratch_;
};

}  // namespace voltrell::engine::cdx
