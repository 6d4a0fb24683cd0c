// The bulk build's key sort against std::sort on (key bytes, record): short and long keys
// (the radix sort works eight bytes at a time), runs short enough for its comparison sort and
// longer, many equal keys, and the unique form that keeps each key's lowest record.

#include "engine/cdx/key_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace voltrell::engine::cdx {
namespace {

struct SortCase {
  std::size_t keyLength;
  std::size_t count;
  int alphabet;  // distinct byte values per key byte: few give many equal keys
};

CollectedKeys randomKeys(const SortCase& c, std::uint32_t seed) {
  std::mt19937 random(seed);
  CollectedKeys keys;
  keys.keyLength = c.keyLength;
  for (std::size_t i = 0; i < c.count; ++i) {
    for (std::size_t b = 0; b < c.keyLength; ++b) {
      // Bytes above 0x7F too: the order is unsigned.
      keys.keys += static_cast<char>(0xFE - static_cast<int>(random() % c.alphabet) * 3);
    }
    keys.recnos.push_back(static_cast<std::uint32_t>(3 * i + 1));
  }
  return keys;
}

std::vector<Entry> referenceOrder(const CollectedKeys& keys, bool unique) {
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < keys.size(); ++i)
    entries.push_back(Entry{keys.keys.substr(i * keys.keyLength, keys.keyLength), keys.recnos[i]});
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    const int c = std::string_view(a.key).compare(b.key);  // unsigned bytes
    return c != 0 ? c < 0 : a.recno < b.recno;
  });
  if (unique) {
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const Entry& a, const Entry& b) { return a.key == b.key; }),
                  entries.end());
  }
  return entries;
}

class KeySort : public ::testing::TestWithParam<SortCase> {};

TEST_P(KeySort, GivesTheOrderOfAComparisonSort) {
  const CollectedKeys keys = randomKeys(GetParam(), 7);
  for (bool unique : {false, true}) {
    const Entries sorted = sortKeys(keys, unique);
    const std::vector<Entry> expected = referenceOrder(keys, unique);
    ASSERT_EQ(sorted.size(), expected.size()) << "unique " << unique;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(sorted.key(i), expected[i].key) << "entry " << i << " unique " << unique;
      ASSERT_EQ(sorted.recno(i), expected[i].recno) << "entry " << i << " unique " << unique;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, KeySort,
                         ::testing::Values(SortCase{10, 0, 5}, SortCase{10, 1, 5},
                                           SortCase{1, 3000, 4}, SortCase{8, 64, 2},
                                           SortCase{8, 65, 2}, SortCase{9, 5000, 3},
                                           SortCase{17, 5000, 2}, SortCase{40, 4000, 60},
                                           SortCase{240, 300, 2}));

}  // namespace
}  // namespace voltrell::engine::cdx
