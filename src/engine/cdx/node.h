#pragma once
// A node of a tag's B+tree as held in memory: the decoded entries of one page. Leaf entries
// are (key, record); interior entries add the child page whose last entry they repeat.
// A node keeps its keys in one flat buffer (every key of a tree has the same length), so a
// decoded node costs three allocations and a fraction of the memory of one string per key.

#include <compare>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cdx/cdx_format.h"

namespace voltrell::engine::cdx {

struct Entry;

// An entry as a node holds it; the key views the node's buffer.
struct EntryRef {
  std::string_view key;
  std::uint32_t recno = 0;
  std::uint32_t child = 0;  // interior entries only
  Entry copy() const;
};

// An entry of its own, for building and sorting.
struct Entry {
  std::string key;  // exactly keyLength bytes
  std::uint32_t recno = 0;
  std::uint32_t child = 0;  // interior entries only
  operator EntryRef() const { return {key, recno, child}; }
};

inline Entry EntryRef::copy() const { return {std::string(key), recno, child}; }

// Order of entries: key bytes unsigned, then record number.
inline int compareEntry(const EntryRef& a, std::string_view key, std::uint32_t recno) {
  if (int c = a.key.compare(key); c != 0) return c < 0 ? -1 : 1;
  return a.recno < recno ? -1 : (a.recno > recno ? 1 : 0);
}

// The entries of one node, in order.
class Entries {
 public:
  class iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = EntryRef;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = EntryRef;
    iterator() = default;
    iterator(const Entries* entries, std::size_t at) : entries_(entries), at_(at) {}
    EntryRef operator*() const { return (*entries_)[at_]; }
    iterator& operator++() { return ++at_, *this; }
    iterator& operator--() { return --at_, *this; }
    iterator operator++(int) { return {entries_, at_++}; }
    iterator& operator+=(difference_type n) { return at_ += static_cast<std::size_t>(n), *this; }
    iterator operator+(difference_type n) const {
      return {entries_, at_ + static_cast<std::size_t>(n)};
    }
    difference_type operator-(const iterator& other) const {
      return static_cast<difference_type>(at_) - static_cast<difference_type>(other.at_);
    }
    bool operator==(const iterator& other) const { return at_ == other.at_; }
    auto operator<=>(const iterator& other) const { return at_ <=> other.at_; }
    std::size_t index() const { return at_; }

   private:
    const Entries* entries_ = nullptr;
    std::size_t at_ = 0;
  };

  std::size_t size() const { return recnos_.size(); }
  bool empty() const { return recnos_.empty(); }
  EntryRef operator[](std::size_t i) const {
    return {key(i), recnos_[i], children_.empty() ? 0 : children_[i]};
  }
  std::string_view key(std::size_t i) const { return {keys_.data() + i * keyLength_, keyLength_}; }
  std::uint32_t recno(std::size_t i) const { return recnos_[i]; }
  std::span<const std::uint32_t> recnos() const { return recnos_; }
  std::string_view keys() const { return keys_; }  // every key, one after another
  EntryRef front() const { return (*this)[0]; }
  EntryRef back() const { return (*this)[size() - 1]; }
  iterator begin() const { return {this, 0}; }
  iterator end() const { return {this, size()}; }

  void reserve(std::size_t count, std::size_t keyLength);
  void clear();  // keeps the buffers for the next entries
  void push_back(const EntryRef& entry) { insert(size(), entry); }
  void insert(std::size_t at, const EntryRef& entry);
  void erase(std::size_t at);
  // Copies with one entry more or less, built at their size in one pass.
  Entries inserted(std::size_t at, const EntryRef& entry) const;
  Entries erased(std::size_t at) const;
  // Gives entry `at` another key and record, keeping its child (an interior link).
  void relabel(std::size_t at, const EntryRef& entry);
  // Entries [from, from + count) as a list of their own.
  Entries slice(std::size_t from, std::size_t count) const;
  static Entries of(std::span<const Entry> entries);
  // Key bytes of a new entry, for a decoder filling it in place.
  char* appendKey(std::size_t keyLength, std::uint32_t recno, std::uint32_t child);
  // Key bytes of new leaf entries with these records, one key after another, for a decoder
  // filling them in place.
  char* appendLeafEntries(std::size_t keyLength, std::span<const std::uint32_t> recnos);
  std::size_t heapBytes() const;  // as the allocator hands the buffers out

 private:
  void adoptKeyLength(std::size_t keyLength);
  // Before an entry with this child joins `count` others: children are stored (one for each
  // entry) once one of them is not 0.
  void prepareChildren(std::uint32_t child, std::size_t count);
  std::size_t keyLength_ = 0;
  std::string keys_;
  std::vector<std::uint32_t> recnos_;
  std::vector<std::uint32_t> children_;  // empty while every child is 0 (leaves)
};

struct Node {
  std::uint32_t offset = kNone;
  std::uint16_t attributes = 0;
  std::uint32_t left = kNone;
  std::uint32_t right = kNone;
  Entries entries;
  // The record hint its leaf entries were fitted for: a node whose page is written later is
  // encoded with the widths it was checked against.
  std::uint32_t recordHint = 1;
  // Leaves: the key bytes their entries take in a page (leafKeyBytes), kept up to date as
  // single entries come and go so that a change need not measure the whole leaf; -1 unknown.
  int keyBytes = -1;
  // No longer the tree's copy of its page (changed, let go by the cache, or from a tree that
  // was replaced): a cursor holding it must find its place again.
  bool superseded = false;
  bool isLeaf() const { return (attributes & node::kLeafBit) != 0; }
  // A copy of the node with other entries (what they take in a page to be measured anew).
  Node withEntries(Entries other) const {
    Node copy{offset, attributes, left, right, {}, recordHint, -1, false};
    copy.entries = std::move(other);
    return copy;
  }
  bool isRoot() const { return (attributes & node::kRootBit) != 0; }
};

}  // namespace voltrell::engine::cdx
