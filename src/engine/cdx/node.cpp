/*
 * Stores a node's entries as parallel arrays: all keys end to end in one string, each keyLength_
 * bytes wide, beside the record numbers and the child pages. The child array stays empty until an
 * entry with a nonzero child arrives, and from then on has one element per entry. Changes come in
 * two forms, in place or as a new copy that leaves the source untouched. The methods that change a
 * node settle the key width first, because byte offsets are computed from it.
 */
#include "engine/cdx/node.h"

#include <algorithm>
#include <stdexcept>

namespace voltrell::engine::cdx {

namespace {

std::ptrdiff_t at(std::size_t i) { return static_cast<std::ptrdiff_t>(i); }

// A heap block as the allocator hands it out: a size word, rounded up to 16 bytes.
std::size_t block(std::size_t bytes) {
  // The smallest block is 32 bytes and no bytes means no block: 24 bytes give 32, 25 give 48, 100
  // give 112.
  return bytes == 0 ? 0 : std::max<std::size_t>(32, (bytes + 8 + 15) / 16 * 16);
}

}  // namespace

// An empty node takes the width of whatever comes first, so a cleared node can be reused for other
// keys; after that a different width throws.
void Entries::adoptKeyLength(std::size_t keyLength) {
  if (empty()) {
    keyLength_ = keyLength;
  } else if (keyLength != keyLength_) {
    throw std::logic_error("a key of " + std::to_string(keyLength) + " bytes in a node of " +
                           std::to_string(keyLength_) + "-byte keys");
  }
}

void Entries::prepareChildren(std::uint32_t child, std::size_t count) {
  // Gives the entries already present child 0 when the first real child arrives. `count` must be
  // the size before the new entry is added, or the array would end up one too long.
  if (child != 0 && children_.empty()) children_.assign(count, 0);
}

void Entries::reserve(std::size_t count, std::size_t keyLength) {
  keys_.reserve(count * keyLength);
  recnos_.reserve(count);
}

void Entries::clear() {
  keys_.clear();
  recnos_.clear();
  children_.clear();
}

void Entries::insert(std::size_t i, const EntryRef& entry) {
  adoptKeyLength(entry.key.size());
  prepareChildren(entry.child, size());
  keys_.insert(i * keyLength_, entry.key);
  recnos_.insert(recnos_.begin() + at(i), entry.recno);
  // The second test covers the first entry of a node: with no earlier entries to fill in,
  // children_ is still empty although a child has to be stored.
  if (!children_.empty() || entry.child != 0)
    children_.insert(children_.begin() + at(i), entry.child);
}

void Entries::erase(std::size_t i) {
  keys_.erase(i * keyLength_, keyLength_);
  recnos_.erase(recnos_.begin() + at(i));
  if (!children_.empty()) children_.erase(children_.begin() + at(i));
}

Entries Entries::inserted(std::size_t i, const EntryRef& entry) const {
  Entries out;
  out.keyLength_ = keyLength_;
  out.adoptKeyLength(entry.key.size());
  out.keys_.reserve(keys_.size() + entry.key.size());
  out.keys_.append(keys_, 0, i * keyLength_).append(entry.key).append(keys_, i * keyLength_);
  out.recnos_.reserve(size() + 1);
  out.recnos_.insert(out.recnos_.end(), recnos_.begin(), recnos_.begin() + at(i));
  out.recnos_.push_back(entry.recno);
  out.recnos_.insert(out.recnos_.end(), recnos_.begin() + at(i), recnos_.end());
  if (!children_.empty() || entry.child != 0) {
    out.children_.reserve(size() + 1);
    // Children are read through the entries rather than from children_, which may be empty here
    // when only the new entry has one.
    for (std::size_t n = 0; n < i; ++n) out.children_.push_back((*this)[n].child);
    out.children_.push_back(entry.child);
    for (std::size_t n = i; n < size(); ++n) out.children_.push_back((*this)[n].child);
  }
  return out;
}

// Needs a valid `i`; on an empty node the size subtractions below would wrap around. With 4-byte
// keys, erasing entry 2 copies bytes 0 to 7 and then everything from byte 12.
Entries Entries::erased(std::size_t i) const {
  Entries out;
  out.keyLength_ = keyLength_;
  out.keys_.reserve(keys_.size() - keyLength_);
  out.keys_.append(keys_, 0, i * keyLength_).append(keys_, (i + 1) * keyLength_);
  out.recnos_.reserve(size() - 1);
  out.recnos_.insert(out.recnos_.end(), recnos_.begin(), recnos_.begin() + at(i));
  out.recnos_.insert(out.recnos_.end(), recnos_.begin() + at(i + 1), recnos_.end());
  if (!children_.empty()) {
    out.children_.reserve(size() - 1);
    out.children_.insert(out.children_.end(), children_.begin(), children_.begin() + at(i));
    out.children_.insert(out.children_.end(), children_.begin() + at(i + 1), children_.end());
  }
  return out;
}

// Replaces key and record but keeps the child page; entry.child is ignored.
void Entries::relabel(std::size_t i, const EntryRef& entry) {
  adoptKeyLength(entry.key.size());
  keys_.replace(i * keyLength_, keyLength_, entry.key);
  recnos_[i] = entry.recno;
}

// The range must lie inside the node: the string copy would stop at its end, but the iterator
// ranges would run past theirs.
Entries Entries::slice(std::size_t from, std::size_t count) const {
  Entries out;
  out.keyLength_ = keyLength_;
  out.keys_.assign(keys_, from * keyLength_, count * keyLength_);
  out.recnos_.assign(recnos_.begin() + at(from), recnos_.begin() + at(from + count));
  if (!children_.empty())
    out.children_.assign(children_.begin() + at(from), children_.begin() + at(from + count));
  return out;
}

Entries Entries::of(std::span<const Entry> entries) {
  Entries out;
  if (!entries.empty()) out.reserve(entries.size(), entries.front().key.size());
  for (const Entry& e : entries) out.push_back(e);
  return out;
}

// Returns where the caller must write the key's bytes, which are zero until then. The pointer
// holds only until the key buffer next grows.
char* Entries::appendKey(std::size_t keyLength, std::uint32_t recno, std::uint32_t child) {
  adoptKeyLength(keyLength);
  prepareChildren(child, size());
  keys_.resize(keys_.size() + keyLength);
  recnos_.push_back(recno);
  if (!children_.empty() || child != 0) children_.push_back(child);
  return keys_.data() + keys_.size() - keyLength;
}

char* Entries::appendLeafEntries(std::size_t keyLength, std::span<const std::uint32_t> recnos) {
  adoptKeyLength(keyLength);
  // Runs before recnos_ grows, as size() must still be the old count: 3 entries plus 2 new ones
  // make 5 children, the new ones 0.
  if (!children_.empty()) children_.resize(size() + recnos.size(), 0);
  const std::size_t start = keys_.size();
  keys_.resize(start + recnos.size() * keyLength);
  recnos_.insert(recnos_.end(), recnos.begin(), recnos.end());
  return keys_.data() + start;
}

std::size_t Entries::heapBytes() const {
  // A string short enough to sit inside its own object uses no heap. Capacities are counted rather
  // than sizes, plus one byte for the string's terminator.
  const std::size_t inlineCapacity = std::string().capacity();
  return (keys_.capacity() > inlineCapacity ? block(keys_.capacity() + 1) : 0) +
         block(recnos_.capacity() * sizeof(std::uint32_t)) +
         block(children_.capacity() * sizeof(std::uint32_t));
}

}  // namespace voltrell::engine::cdx
