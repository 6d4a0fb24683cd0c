#pragma once
// Sorting the keys of a bulk build: fixed-width keys in record order, sorted by (key bytes
// unsigned, record) with a radix sort over eight key bytes at a time (stable, so equal keys
// keep their record order), recursing into runs of equal bytes.

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/cdx/node.h"

namespace voltrell::engine::cdx {

// Keys collected for one tag: keyLength bytes per entry, entries in ascending record order.
struct CollectedKeys {
  std::size_t keyLength = 0;
  std::string keys;
  std::vector<std::uint32_t> recnos;
  std::size_t size() const { return recnos.size(); }
};

// The entries in (key, record) order; `unique` keeps the lowest record of each key.
Entries sortKeys(const CollectedKeys& collected, bool unique);

}  // namespace voltrell::engine::cdx
