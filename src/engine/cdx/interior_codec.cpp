/*
 * Converts the entries of interior nodes between page bytes and entry lists. Each entry takes the
 * key length plus 8 bytes, so its place follows from its position alone. Decoding takes the entry
 * count from the page, while encoding writes only the entry area and leaves the node header, count
 * included, to the caller.
 */
#include "engine/cdx/interior_codec.h"

#include <cstring>

#include "engine/cdx/page_bytes.h"
#include "engine/error.h"

namespace voltrell::engine::cdx {

// The division drops a partial entry: 500 bytes of room and 10-byte keys would give 500 / 18 = 27.
std::size_t interiorCapacity(int keyLength) {
  return static_cast<std::size_t>((kPageSize - node::kInteriorEntries) /
                                  static_cast<std::uint32_t>(keyLength + 8));
}

void decodeInterior(const Page& page, std::uint32_t offset, int keyLength, const std::string& file,
                    Entries& out) {
  const std::uint8_t* p = page.data();
  std::size_t count = getLe16(p + node::kKeyCount);
  // The count comes from the file; checking it before the loop keeps the reads below inside the
  // page.
  if (count > interiorCapacity(keyLength)) {
    throw EngineError(ErrorKind::Corrupt, ErrorNumber::IndexCorrupt,
                      "Index is damaged: interior node " + hex(offset) + " holds " +
                          std::to_string(count) + " entries, more than a page has room for",
                      file);
  }
  const auto length = static_cast<std::size_t>(keyLength);
  const std::size_t width = length + 8;
  // Entries are added after those `out` already holds, so its present size is part of the
  // reservation.
  out.reserve(out.size() + count, length);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = p + node::kInteriorEntries + i * width;
    char* key = out.appendKey(length, getBe32(entry + keyLength), getBe32(entry + keyLength + 4));
    std::memcpy(key, entry, length);
  }
}

namespace {

// Callers must pass at most interiorCapacity(keyLength) entries, each with a key of at least
// keyLength bytes.
template <class List>
void encode(const List& entries, int keyLength, Page& page) {
  std::uint8_t* p = page.data();
  std::memset(p + node::kInteriorEntries, 0, kPageSize - node::kInteriorEntries);
  const auto width = static_cast<std::size_t>(keyLength + 8);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const EntryRef e = entries[i];
    std::uint8_t* entry = p + node::kInteriorEntries + i * width;
    std::memcpy(entry, e.key.data(), static_cast<std::size_t>(keyLength));
    putBe32(entry + keyLength, e.recno);
    putBe32(entry + keyLength + 4, e.child);
  }
}

}  // namespace

void encodeInterior(std::span<const Entry> entries, int keyLength, Page& page) {
  encode(entries, keyLength, page);
}

void encodeInterior(const Entries& entries, int keyLength, Page& page) {
  encode(entries, keyLength, page);
}

}  // namespace voltrell::engine::cdx
