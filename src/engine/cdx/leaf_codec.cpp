#include "engine/cdx/leaf_codec.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#include "engine/cdx/page_bytes.h"
#include "engine/error.h"

namespace voltrell::engine::cdx {

namespace {

[[noreturn]] void corruptLeaf(const std::string& file, std::uint32_t offset,
                              const std::string& what) {
  throw EngineError(ErrorKind::Corrupt, ErrorNumber::IndexCorrupt,
                    "Index is damaged: leaf " + hex(offset) + " " + what, file);
}

int trailingPad(std::string_view key, char pad) {
  std::size_t end = key.size();
  while (end >= 8) {  // eight bytes at a time over the run of pads
    std::uint64_t word;
    std::memcpy(&word, key.data() + end - 8, 8);
    if (word != 0x0101010101010101ull * static_cast<unsigned char>(pad)) break;
    end -= 8;
  }
  while (end > 0 && key[end - 1] == pad) --end;
  return static_cast<int>(key.size() - end);
}

int commonPrefix(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {  // eight bytes at a time up to the first difference
    std::uint64_t x, y;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) break;
  }
  while (i < n && a[i] == b[i]) ++i;
  return static_cast<int>(i);
}

// The low `bits` bits set, as a leaf header's masks give them (32 bits at most).
std::uint64_t maskOf(int bits) { return bits >= 32 ? 0xFFFFFFFFull : (1ull << bits) - 1; }

// What a leaf's header says of its entries.
struct LeafLayout {
  int count;
  int recBits;
  int dupBits;
  int trlBits;
  int entryBytes;
};

LeafLayout layoutOf(const std::uint8_t* p) {
  return {getLe16(p + node::kKeyCount), p[leaf::kRecordBits], p[leaf::kDupBits],
          p[leaf::kTrailBits], p[leaf::kEntryBytes]};
}

// Entry i as one number (little-endian): record number, duplicate count, trailing count.
std::uint64_t entryBits(const std::uint8_t* p, int i, int entryBytes) {
  std::uint64_t x = 0;
  const std::uint8_t* entry = p + leaf::kEntries + i * entryBytes;
  for (int b = entryBytes - 1; b >= 0; --b) x = (x << 8) | entry[b];
  return x;
}

struct Packed {
  int dup = 0;
  int trail = 0;
};

// Counts of an entry given the previous entry (none for the first) and its trailing count.
Packed pack(const EntryRef* previous, int previousTrail, const EntryRef& entry, int keyLength,
            char pad) {
  Packed p;
  p.trail = trailingPad(entry.key, pad);
  if (previous != nullptr) {
    p.dup = std::min(commonPrefix(previous->key, entry.key),
                     keyLength - std::max(p.trail, previousTrail));
  }
  return p;
}

// Calls visit(i, entry, counts) for the entries from `from` on, each packed after the one
// before it (entry `from` as a leaf's first), until visit returns false.
template <class List, class Visit>
void forEachPacked(const List& entries, std::size_t from, int keyLength, char pad, Visit&& visit) {
  int previousTrail = 0;
  EntryRef previous;
  for (std::size_t i = from; i < entries.size(); ++i) {
    const EntryRef entry = entries[i];
    const Packed c = pack(i == from ? nullptr : &previous, previousTrail, entry, keyLength, pad);
    if (!visit(i, entry, c)) return;
    previousTrail = c.trail;
    previous = entry;
  }
}

// How many entries from `from` on fit in one leaf, entry `from` taken as its first.
template <class List>
std::size_t fitFrom(const List& entries, std::size_t from, const LeafWidths& widths, int keyLength,
                    char pad) {
  int used = 0;
  std::size_t fit = entries.size() - from;
  forEachPacked(entries, from, keyLength, pad,
                [&](std::size_t i, const EntryRef&, const Packed& c) {
                  used += widths.entryBytes + keyLength - c.dup - c.trail;
                  if (used <= leaf::kDataArea) return true;
                  fit = i - from;
                  return false;
                });
  return fit;
}

// Encodes the entries from `from` on into a leaf; returns how many it took. `fill`: stops at
// the first entry that does not fit (the first always does), else all must fit.
template <class List>
std::size_t encodeFrom(const List& entries, std::size_t from, const LeafWidths& widths,
                       int keyLength, char pad, Page& page, bool fill) {
  std::uint8_t* p = page.data();
  std::memset(p + leaf::kFreeBytes, 0, kPageSize - leaf::kFreeBytes);
  const int e = widths.entryBytes;
  const int recBits = widths.recordBits;
  const int countBits = widths.countBits;
  int pos = static_cast<int>(kPageSize);
  std::size_t count = 0;
  forEachPacked(entries, from, keyLength, pad,
                [&](std::size_t, const EntryRef& entry, const Packed& c) {
                  const int n = keyLength - c.dup - c.trail;
                  const int slotEnd = leaf::kEntries + static_cast<int>(count + 1) * e;
                  if (pos - n < slotEnd) {
                    // The tree splits every leaf that would not fit; one that does not is a
                    // fault here.
                    if (!fill || count == 0)
                      throw std::logic_error("leaf entries overflow their page");
                    return false;
                  }
                  std::uint64_t x = std::uint64_t{entry.recno} | (std::uint64_t(c.dup) << recBits) |
                                    (std::uint64_t(c.trail) << (recBits + countBits));
                  std::uint8_t* slot = p + slotEnd - e;
                  for (int b = 0; b < e; ++b) slot[b] = static_cast<std::uint8_t>(x >> (8 * b));
                  pos -= n;
                  std::memcpy(p + pos, entry.key.data() + c.dup, static_cast<std::size_t>(n));
                  ++count;
                  return true;
                });
  int used = (static_cast<int>(kPageSize) - pos) + static_cast<int>(count) * e;
  putLe16(p + leaf::kFreeBytes, static_cast<std::uint32_t>(leaf::kDataArea - used));
  putLe32(p + leaf::kRecordMask, static_cast<std::uint32_t>(maskOf(recBits)));
  p[leaf::kDupMask] = static_cast<std::uint8_t>(maskOf(countBits));
  p[leaf::kTrailMask] = static_cast<std::uint8_t>(maskOf(countBits));
  p[leaf::kRecordBits] = static_cast<std::uint8_t>(recBits);
  p[leaf::kDupBits] = static_cast<std::uint8_t>(countBits);
  p[leaf::kTrailBits] = static_cast<std::uint8_t>(countBits);
  p[leaf::kEntryBytes] = static_cast<std::uint8_t>(e);
  return count;
}

}  // namespace

int bitsFor(std::uint32_t value) {
  int bits = 0;
  while (value != 0) {
    ++bits;
    value >>= 1;
  }
  return bits;
}

LeafWidths leafWidths(int keyLength, std::uint32_t maxRecno) {
  LeafWidths w;
  w.countBits = bitsFor(static_cast<std::uint32_t>(keyLength));
  w.recordBits = bitsFor(std::max<std::uint32_t>(maxRecno, 1));
  while ((w.recordBits + 2 * w.countBits) % 8 != 0 || w.recordBits + 2 * w.countBits < 16) {
    ++w.recordBits;  // whole bytes, and at least two of them
  }
  w.entryBytes = (w.recordBits + 2 * w.countBits) / 8;
  return w;
}

void decodeLeaf(const Page& page, std::uint32_t self, int keyLength, char pad,
                const std::string& file, Entries& out) {
  const std::uint8_t* p = page.data();
  const auto [count, recBits, dupBits, trlBits, e] = layoutOf(p);
  if (count == 0) return;
  if (e < 1 || e > 8 || recBits < 1 || recBits > 32 || dupBits > 8 || trlBits > 8 ||
      recBits + dupBits + trlBits != 8 * e) {
    corruptLeaf(file, self, "has inconsistent bit widths");
  }
  if (count * e > leaf::kDataArea) corruptLeaf(file, self, "has more entries than room");
  const std::uint64_t recMask = maskOf(recBits);
  const std::uint64_t dupMask = maskOf(dupBits);
  const std::uint64_t trlMask = maskOf(trlBits);
  // First the entries (checked before any key byte is copied), then the keys in one buffer.
  std::array<std::uint32_t, leaf::kDataArea> recnos;
  std::array<std::uint8_t, leaf::kDataArea> dups;
  std::array<std::uint8_t, leaf::kDataArea> trails;
  int pos = static_cast<int>(kPageSize);
  const int floor = leaf::kEntries + count * e;
  for (int i = 0; i < count; ++i) {
    const std::uint64_t x = entryBits(p, i, e);
    recnos[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(x & recMask);
    const int dup = i == 0 ? 0 : static_cast<int>((x >> recBits) & dupMask);
    const int trail = static_cast<int>((x >> (recBits + dupBits)) & trlMask);
    const int n = keyLength - dup - trail;
    if (n < 0) corruptLeaf(file, self, "has counts longer than the key");
    pos -= n;
    if (pos < floor) corruptLeaf(file, self, "has key bytes overlapping its entries");
    dups[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(dup);
    trails[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(trail);
  }
  const auto length = static_cast<std::size_t>(keyLength);
  char* key =
      out.appendLeafEntries(length, std::span(recnos).first(static_cast<std::size_t>(count)));
  pos = static_cast<int>(kPageSize);
  for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i, key += length) {
    // The key is the shared prefix of the key before it (just before it in the buffer), its
    // own bytes, then pad.
    const std::size_t dup = dups[i];
    const std::size_t trail = trails[i];
    const std::size_t n = length - dup - trail;
    pos -= static_cast<int>(n);
    if (dup > 0) std::memcpy(key, key - length, dup);
    std::memcpy(key + dup, p + pos, n);
    std::memset(key + dup + n, pad, trail);
  }
}

std::string leafHeaderProblem(const Page& page, int keyLength) {
  const std::uint8_t* p = page.data();
  const auto [count, recBits, dupBits, trlBits, e] = layoutOf(p);
  if (getLe32(p + leaf::kRecordMask) != maskOf(recBits) || p[leaf::kDupMask] != maskOf(dupBits) ||
      p[leaf::kTrailMask] != maskOf(trlBits)) {
    return "masks do not match the bit widths";
  }
  if (count == 0) {
    return getLe16(p + leaf::kFreeBytes) == leaf::kDataArea ? "" : "free-byte count is wrong";
  }
  int used = count * e;
  for (int i = 0; i < count; ++i) {
    const std::uint64_t x = entryBits(p, i, e);
    int dup = i == 0 ? 0 : static_cast<int>((x >> recBits) & maskOf(dupBits));
    int trail = static_cast<int>((x >> (recBits + dupBits)) & maskOf(trlBits));
    if (i == 0 && ((x >> recBits) & maskOf(dupBits)) != 0) {
      return "first entry has a duplicate count";
    }
    used += keyLength - dup - trail;
  }
  if (getLe16(p + leaf::kFreeBytes) != leaf::kDataArea - used) return "free-byte count is wrong";
  return "";
}

std::size_t leafFit(std::span<const Entry> entries, const LeafWidths& widths, int keyLength,
                    char pad) {
  return fitFrom(entries, 0, widths, keyLength, pad);
}

std::size_t leafFit(const Entries& entries, std::size_t from, const LeafWidths& widths,
                    int keyLength, char pad) {
  return fitFrom(entries, from, widths, keyLength, pad);
}

int leafKeyBytes(const EntryRef* previous, const EntryRef& entry, int keyLength, char pad) {
  const Packed c =
      pack(previous, previous ? trailingPad(previous->key, pad) : 0, entry, keyLength, pad);
  return keyLength - c.dup - c.trail;
}

int leafKeyBytes(const Entries& entries, int keyLength, char pad) {
  int bytes = 0;
  forEachPacked(entries, 0, keyLength, pad, [&](std::size_t, const EntryRef&, const Packed& c) {
    bytes += keyLength - c.dup - c.trail;
    return true;
  });
  return bytes;
}

void encodeLeaf(std::span<const Entry> entries, const LeafWidths& widths, int keyLength, char pad,
                Page& page) {
  encodeFrom(entries, 0, widths, keyLength, pad, page, false);
}

void encodeLeaf(const Entries& entries, const LeafWidths& widths, int keyLength, char pad,
                Page& page) {
  encodeFrom(entries, 0, widths, keyLength, pad, page, false);
}

std::size_t fillLeaf(const Entries& entries, std::size_t from, const LeafWidths& widths,
                     int keyLength, char pad, Page& page) {
  return encodeFrom(entries, from, widths, keyLength, pad, page, true);
}

}  // namespace voltrell::engine::cdx
