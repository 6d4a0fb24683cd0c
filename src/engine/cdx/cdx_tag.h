#pragma once
// One tag of an open .CDX: its expressions and B+tree, and the cursor moves a table makes in
// it. A tag whose expression cannot be compiled, or whose collation is not MACHINE, stays
// listed; using it throws (BadExpression / Unsupported) naming the tag and the reason.
// In shared use first, last and seek see the file's present state; a step to a neighbour
// (after, before) may use index pages confirmed a moment ago, like the table's read-ahead.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/cdx/btree.h"
#include "engine/cdx/expression.h"
#include "engine/cdx/tag_header.h"
#include "engine/table_index.h"

namespace voltrell::engine::cdx {

class CdxTag : public TagOrder {
 public:
  // `refresh` brings the index up to date with the file before each read.
  CdxTag(PageStore& store, std::function<void()> refresh, std::uint32_t headerOffset,
         const TagHeader& header, std::string name, const std::vector<Field>& fields,
         const LetterCase& letters);

  const TagInfo& info() const override { return info_; }
  std::optional<std::string> keyOf(const RecordView& record) const override;
  std::optional<std::uint32_t> first() override;
  std::optional<std::uint32_t> last() override;
  std::optional<std::uint32_t> after(std::uint32_t recno, const RecordFetch& record) override;
  std::optional<std::uint32_t> before(std::uint32_t recno, const RecordFetch& record) override;
  using TagOrder::after;
  using TagOrder::before;
  std::optional<std::uint32_t> seek(std::string_view key) override;
  std::string encodeKey(const Value& value) const override;
  std::optional<std::size_t> keyOffsetOf(const Field& field) const override;
  std::optional<std::string_view> handedOutKey(std::uint32_t recno) const override;
  std::unique_ptr<TagLeafWalk> walk(bool forward) override;

  std::uint32_t headerOffset() const { return headerOffset_; }
  Tree& tree() { return tree_; }
  bool evaluable() const { return key_ != nullptr; }
  const std::string& problem() const { return problem_; }  // why it is not evaluable
  bool machine() const { return collation_.empty(); }
  // Throws unless keys of this tag can be computed and written.
  void requireWritable() const;
  void requireEvaluable() const;
  // Makes the tag match the record's change (old key out, new key in). A unique tag that
  // loses the record it held for a key takes the next record with that key from `records`.
  void apply(std::uint32_t recno, const std::optional<std::string>& before,
             const std::optional<std::string>& after, const RecordSource& records);

  TagHeader header() const;
  void moveTo(std::uint32_t headerOffset, std::uint32_t root);
  bool gone = false;  // deleted from the directory; any use throws TagNotFound

 private:
  friend class LeafWalk;
  struct Located {
    std::optional<Tree::Position> at;  // the record's entry (exact), or the first after it
    bool exact = false;
  };
  Located locate(std::uint32_t recno, const RecordFetch& record);
  // Runs a read of the tree; index damage found on the way is reported naming the tag.
  template <class Operation>
  auto read(Operation&& operation, Freshness freshness = Freshness::Current)
      -> decltype(operation());
  std::optional<std::uint32_t> remember(std::optional<Tree::Position> at);
  // Runs one block of a walk (leaf_walk.cpp) as a read of the tree, the directory refreshed.
  void readBlock(const std::function<void()>& block);
  // Moves the entry last handed out to its neighbour when that is the entry of `recno`, its
  // leaf is current and the neighbour is in the same leaf; false leaves it as it was.
  bool stepInLeaf(std::uint32_t recno, bool towardsHigherKeys);
  // Moves the entry last handed out to the one after the record's entry, towards higher or
  // lower keys; past the end it is none.
  void moveFrom(std::uint32_t recno, const RecordFetch& record, bool towardsHigherKeys);
  void requireLive() const;
  // Throws Unsupported unless the tag's collation is MACHINE; `refusal` ends the message.
  void requireMachine(const char* refusal) const;
  bool ascending() const { return !info_.descending; }

  PageStore& store_;
  std::function<void()> refresh_;
  std::uint32_t headerOffset_;
  TagInfo info_;
  std::string collation_;
  std::unique_ptr<Expression> key_;
  std::unique_ptr<Expression> for_;
  std::string problem_;                                // why the expressions cannot be used
  std::vector<Expression::StoredField> storedFields_;  // those wholly inside the key
  Tree tree_;
  std::optional<Tree::Position> lastVisited_;
};

}  // namespace voltrell::engine::cdx
