/*
 * Sorts collected keys of one fixed length and returns them as leaf entries, with equal keys in
 * record order. KeySorter moves small items, an eight-byte piece of the key and an index, while
 * the keys stay in place. sortRun orders a run by that piece, by comparison or by radix, and goes
 * eight bytes deeper where pieces tie. sortKeys then drops repeated keys if asked and copies keys
 * and record numbers out in the sorted order.
 */
#include "engine/cdx/key_sort.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

namespace voltrell::engine::cdx {

namespace {

struct Item {
  std::uint64_t head;   // eight key bytes from the depth being sorted, big-endian
  std::uint32_t index;  // the entry's place in record order
};

// Runs this short go to a comparison sort.
constexpr std::size_t kComparisonRun = 64;

class KeySorter {
 public:
  explicit KeySorter(const CollectedKeys& keys) : keys_(keys), length_(keys.keyLength) {}

  std::vector<Item> sorted() {
    std::vector<Item> items(keys_.size());
    for (std::size_t i = 0; i < items.size(); ++i) items[i].index = static_cast<std::uint32_t>(i);
    spare_.resize(items.size());
    sortRun(items.data(), items.size(), 0);
    return items;
  }

 private:
  const char* key(std::uint32_t index) const { return keys_.keys.data() + index * length_; }

  std::uint64_t headAt(std::uint32_t index, std::size_t depth) const {
    std::uint8_t bytes[8] = {};
    // Needs depth < length_, which sortRun ensures. A 10-byte key at depth 8 supplies 2 bytes and
    // the rest stay zero; as all keys have the same length, the fill cannot change their order.
    std::memcpy(bytes, key(index) + depth, std::min<std::size_t>(8, length_ - depth));
    std::uint64_t head = 0;
    // With the first byte highest, comparing two heads as integers gives the same order as
    // comparing their bytes.
    for (std::uint8_t b : bytes) head = (head << 8) | b;
    return head;
  }

  // Sorts items whose keys agree before `depth`, which arrive in record order.
  void sortRun(Item* items, std::size_t n, std::size_t depth) {
    // Once depth reaches the key length the keys are equal throughout, and they already stand in
    // record order.
    if (n < 2 || depth >= length_) return;
    for (std::size_t i = 0; i < n; ++i) items[i].head = headAt(items[i].index, depth);
    if (n <= kComparisonRun) {
      const std::size_t deeper = depth + 8;
      const std::size_t rest = length_ > deeper ? length_ - deeper : 0;
      std::sort(items, items + n, [&](const Item& a, const Item& b) {
        if (a.head != b.head) return a.head < b.head;
        const int c =
            rest == 0 ? 0 : std::memcmp(key(a.index) + deeper, key(b.index) + deeper, rest);
        // std::sort is not stable, so the index settles ties; dropping duplicates relies on that
        // order.
        return c != 0 ? c < 0 : a.index < b.index;
      });
      return;
    }
    radixByHead(items, n);
    // The heads reached the end of the key, so equal heads are equal keys, which the stable radix
    // sort left in record order.
    if (depth + 8 >= length_) return;
    for (std::size_t from = 0; from < n;) {
      std::size_t end = from + 1;
      while (end < n && items[end].head == items[from].head) ++end;
      // The deeper sort overwrites the heads of this run only, and the scan goes on from `end`, so
      // no head it still needs is lost.
      sortRun(items + from, end - from, depth + 8);
      from = end;
    }
  }

  // Stable LSD radix sort on the heads, a byte at a time; bytes every item shares are skipped.
  void radixByHead(Item* items, std::size_t n) {
    // All eight histograms come from one pass and stay valid, since the passes reorder items
    // without changing their heads.
    std::array<std::array<std::size_t, 256>, 8> counts{};
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t b = 0; b < 8; ++b) ++counts[b][(items[i].head >> (8 * b)) & 0xFF];
    }
    Item* from = items;
    Item* to = spare_.data();
    for (std::size_t b = 0; b < 8; ++b) {
      auto& count = counts[b];
      if (count[(from[0].head >> (8 * b)) & 0xFF] == n) continue;
      std::size_t sum = 0;
      // Turns counts into starting positions: 2, 0, 3 become 0, 2, 2.
      for (std::size_t& c : count) sum += std::exchange(c, sum);
      for (std::size_t i = 0; i < n; ++i) to[count[(from[i].head >> (8 * b)) & 0xFF]++] = from[i];
      std::swap(from, to);
    }
    // After an odd number of passes the result lies in spare_ and has to be copied back.
    if (from != items) std::copy_n(from, n, items);
  }

  const CollectedKeys& keys_;
  std::size_t length_;
  // Sized once for all items, so any run at any depth fits.
  std::vector<Item> spare_;
};

}  // namespace

Entries sortKeys(const CollectedKeys& collected, bool unique) {
  const std::size_t length = collected.keyLength;
  std::vector<Item> items = KeySorter(collected).sorted();
  if (unique) {
    auto sameKey = [&](const Item& a, const Item& b) {
      return std::memcmp(collected.keys.data() + a.index * length,
                         collected.keys.data() + b.index * length, length) == 0;
    };
    // std::unique keeps the first of each group of equal keys, which is the one collected
    // earliest.
    items.erase(std::unique(items.begin(), items.end(), sameKey), items.end());
  }
  std::vector<std::uint32_t> recnos(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) recnos[i] = collected.recnos[items[i].index];
  Entries out;
  if (items.empty()) return out;
  // Reserves the place of all keys at once; the loop must fill it in the same item order as
  // `recnos`.
  char* to = out.appendLeafEntries(length, recnos);
  for (const Item& item : items) {
    std::memcpy(to, collected.keys.data() + item.index * length, length);
    to += length;
  }
  return out;
}

}  // namespace voltrell::engine::cdx
