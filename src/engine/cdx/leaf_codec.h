#pragma once
// Compact leaf pages: entries of (record, duplicate count, trailing count) bit fields and
// prefix/trail-compressed key bytes packed from the end of the page. Decoding takes the bit
// widths from the page and checks every count; encoding uses the smallest widths that hold
// the record numbers and caps each duplicate count by both neighbours' trailing pad.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/cdx/node.h"
#include "engine/cdx/page_store.h"

namespace voltrell::engine::cdx {

struct LeafWidths {
  int recordBits = 0;
  int countBits = 0;  // both the duplicate and the trailing count
  int entryBytes = 0;
};

int bitsFor(std::uint32_t value);  // binary digits of value (0 gives 0)
// Smallest widths (entries of two bytes or more) for keys of keyLength bytes and record
// numbers up to maxRecno.
LeafWidths leafWidths(int keyLength, std::uint32_t maxRecno);

// Appends the page's entries to out; throws IndexCorrupt (naming `file`) when the page
// contradicts itself.
void decodeLeaf(const Page& page, std::uint32_t offset, int keyLength, char pad,
                const std::string& file, Entries& out);

// What is wrong with a decodable leaf's header fields (masks, free-byte count), or "".
std::string leafHeaderProblem(const Page& page, int keyLength);

// How many entries from the front of `entries` (from entry `from` on) fit in one leaf with
// these widths.
std::size_t leafFit(std::span<const Entry> entries, const LeafWidths& widths, int keyLength,
                    char pad);
std::size_t leafFit(const Entries& entries, std::size_t from, const LeafWidths& widths,
                    int keyLength, char pad);
// Key bytes a leaf stores for `entry` after `previous` (nullptr: the first entry), and for
// all of `entries`: with the entries' own bytes, what a leaf of them takes.
int leafKeyBytes(const EntryRef* previous, const EntryRef& entry, int keyLength, char pad);
int leafKeyBytes(const Entries& entries, int keyLength, char pad);
// Writes bytes 12..511 (free count, widths, entries, key bytes) for entries that fit.
void encodeLeaf(std::span<const Entry> entries, const LeafWidths& widths, int keyLength, char pad,
                Page& page);
void encodeLeaf(const Entries& entries, const LeafWidths& widths, int keyLength, char pad,
                Page& page);
// Encodes as many entries from `from` on as fit one leaf (at least one) and returns how many:
// the page leafFit and encodeLeaf give for them, in one pass.
std::size_t fillLeaf(const Entries& entries, std::size_t from, const LeafWidths& widths,
                     int keyLength, char pad, Page& page);

}  // namespace voltrell::engine::cdx
