#pragma once
// Byte layout of a compact compound index (.CDX). Every page is 512 bytes; pointers are
// absolute file offsets, 0xFFFFFFFF = none.
//
// Tag header (also the file header at offset 0), 512 bytes followed by a 512-byte pool:
//   Off  Size Type    Meaning
//   0    4    u32 LE  root node offset
//   4    4    u32 LE  free-page list head (file header only; 0 or 0xFFFFFFFF = empty)
//   8    4    u32 BE  change counter (file header only)
//   12   2    u16 LE  key length (1..240)
//   14   1    u8      options: 0x01 unique, 0x08 FOR clause, 0x20 compact, 0x40 compound,
//                     0x80 tag directory
//   15   1    u8      signature (1)
//   24   4    ASCII   file header only, in bytes other tools ignore (16..493 are reserved): the
//                     in-flight mark, "CHNG" while a change of records and tags is written in
//                     shared use (under the index lock), "EXCL" from the first write of a handle
//                     in exclusive use until it closes, zeros otherwise (see in_flight_mark.h)
//   494  8    ASCII   collation name, 8 zero bytes for MACHINE
//   502  2    u16 LE  0 ascending, 1 descending
//   504  2    u16 LE  FOR expression offset in the pool (= key expression length + 1)
//   506  2    u16 LE  FOR expression length incl. NUL (1 when none)
//   508  2    u16 LE  key expression offset in the pool (0)
//   510  2    u16 LE  key expression length incl. NUL
//   512  512  ASCII   pool: key expression, NUL, FOR expression, NUL
//
// Node header (every node page):
//   0    2    u16 LE  attributes: 0x01 root, 0x02 leaf
//   2    2    u16 LE  number of keys
//   4    4    u32 LE  left sibling
//   8    4    u32 LE  right sibling
// Interior node: from 12, entries of keyLen key bytes + u32 BE record + u32 BE child, each
//   the last (key, record) of that child's subtree.
// Compact leaf:
//   12   2    u16 LE  free bytes of the 488-byte data area
//   14   4    u32 LE  record mask
//   18   1    u8      duplicate-count mask
//   19   1    u8      trailing-count mask
//   20   1    u8      record bits
//   21   1    u8      duplicate bits
//   22   1    u8      trailing bits
//   23   1    u8      entry bytes E
//   24   488          entries (E bytes each, LE: record | dup | trail, low to high) from 24
//                     upward; key bytes packed from 512 downward in entry order

#include <cstdint>

namespace voltrell::engine::cdx {

constexpr std::uint32_t kPageSize = 512;
constexpr std::uint32_t kNone = 0xFFFFFFFF;
constexpr std::uint32_t kHeaderSize = 1024;  // tag header page + expression pool page
constexpr int kMaxKeyLength = 240;
constexpr std::uint64_t kLockOffset = 0x7FFFFFFE;

namespace header {
constexpr int kRoot = 0;
constexpr int kFreeList = 4;
constexpr int kChangeCounter = 8;
constexpr int kKeyLength = 12;
constexpr int kInFlightMark = 24;
constexpr int kInFlightMarkSize = 4;
constexpr int kOptions = 14;
constexpr int kSignature = 15;
constexpr int kCollation = 494;
constexpr int kCollationSize = 8;
constexpr int kDescending = 502;
constexpr int kForOffset = 504;
constexpr int kForLength = 506;
constexpr int kKeyExprOffset = 508;
constexpr int kKeyExprLength = 510;
constexpr int kPool = 512;
constexpr int kPoolSize = 512;
}  // namespace header

namespace option {
constexpr std::uint8_t kUnique = 0x01;
constexpr std::uint8_t kForClause = 0x08;
constexpr std::uint8_t kCompact = 0x20;
constexpr std::uint8_t kCompound = 0x40;
constexpr std::uint8_t kDirectory = 0x80;
}  // namespace option

namespace node {
constexpr int kAttributes = 0;
constexpr int kKeyCount = 2;
constexpr int kLeft = 4;
constexpr int kRight = 8;
constexpr int kInteriorEntries = 12;
constexpr std::uint16_t kRootBit = 0x01;
constexpr std::uint16_t kLeafBit = 0x02;
}  // namespace node

namespace leaf {
constexpr int kFreeBytes = 12;
constexpr int kRecordMask = 14;
constexpr int kDupMask = 18;
constexpr int kTrailMask = 19;
constexpr int kRecordBits = 20;
constexpr int kDupBits = 21;
constexpr int kTrailBits = 22;
constexpr int kEntryBytes = 23;
constexpr int kEntries = 24;
constexpr int kDataArea = 488;
}  // namespace leaf

// Directory keys are tag names: 10 bytes, space-padded.
constexpr int kTagNameLength = 10;

}  // namespace voltrell::engine::cdx
