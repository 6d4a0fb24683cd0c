#pragma once
// On-disk layout of a .DBF table (0x30 family, older dBase tables read as well).
//
// Table header, 32 bytes at offset 0 (integers little-endian):
//   Off  Size  Meaning
//     0     1  version byte: 0x30, 0x31 (autoincrement), 0x32 (V/Q/W fields); older 0x03, 0x83,
//     0xF5 ... 1     3  date of the last write: year mod 100 (older files: year - 1900), month, day
//     4     4  record count, deleted records included
//     8     2  header length = file offset of record 1
//    10     2  record length, deletion flag included
//    12    16  reserved, zeros; bytes 16..19 hold "APND" while an exclusive handle keeps
//                the record count (and date) in memory, ahead of bytes 1..7 (this engine's mark:
//                an opening that finds it raises the count to the whole records in the file)
//    28     1  table flags: 0x01 structural .CDX, 0x02 memo file, 0x04 container
//    29     1  code page mark (0x03 = Windows 1252)
//    30     2  reserved, zeros
//    32  32*n  field descriptors (below), the hidden _NullFlags field last
//  32+32n   1  0x0D terminator, then (0x3x tables only) 263 bytes: container file name, NUL padded
//
// Field descriptor, 32 bytes:
//     0    11  name, upper case, NUL padded (byte 10 always 0)
//    11     1  type letter
//    12     4  displacement inside the record (garbage in older files: offsets are summed instead)
//    16     1  length
//    17     1  decimals (older files: high byte of a C field's length)
//    18     1  flags: 0x01 system, 0x02 nullable, 0x04 binary, 0x08 autoincrement
//    19     4  autoincrement: next value
//    23     1  autoincrement: step
//    24     8  reserved, zeros
//
// Records follow the header: byte 0 ' ' live or '*' deleted, then the fields; one 0x1A after
// the last record. _NullFlags bits are given out in field order: a V/Q field first takes its
// length bit, then a nullable field its null bit; bit k is mask 1 << (k % 8) of byte k / 8.
//
// Lock bytes (byte-range locks on the .DBF, never inside the data):
//   record n          0x7FFFFFFE - n   (older tables without .CDX: 0x40000000 + offset of record n)
//   header / append   0x7FFFFFFE       (older tables without .CDX: 0x40000000)
//   open              0x7FFFFFFF       this engine's choice: every opener holds it, shared use
//                                      as a shared lock and exclusive use as an exclusive lock,
//                                      so exclusive opening conflicts with any other opening

#include <cstdint>

namespace voltrell::engine::dbf {

constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kDescriptorSize = 32;
constexpr std::size_t kBacklinkSize = 263;
constexpr std::uint8_t kTerminator = 0x0D;
constexpr std::uint8_t kEndOfFile = 0x1A;
constexpr std::uint8_t kLive = ' ';
constexpr std::uint8_t kDeleted = '*';

constexpr std::size_t kOffVersion = 0;
constexpr std::size_t kOffYear = 1;
constexpr std::size_t kOffCount = 4;
constexpr std::size_t kOffHeaderLength = 8;
constexpr std::size_t kOffRecordLength = 10;
constexpr std::size_t kOffPendingMark = 16;
constexpr std::size_t kOffFlags = 28;
constexpr std::size_t kOffCodePage = 29;

constexpr std::size_t kFieldName = 0;
constexpr std::size_t kFieldNameSize = 11;
constexpr std::size_t kFieldType = 11;
constexpr std::size_t kFieldDisplacement = 12;
constexpr std::size_t kFieldLength = 16;
constexpr std::size_t kFieldDecimals = 17;
constexpr std::size_t kFieldFlags = 18;
constexpr std::size_t kFieldAutoNext = 19;
constexpr std::size_t kFieldAutoStep = 23;

constexpr std::uint8_t kPendingMark[4] = {'A', 'P', 'N', 'D'};

constexpr std::uint8_t kFlagCdx = 0x01;
constexpr std::uint8_t kFlagMemo = 0x02;
constexpr std::uint8_t kFlagContainer = 0x04;

constexpr std::uint8_t kFieldSystem = 0x01;
constexpr std::uint8_t kFieldNullable = 0x02;
constexpr std::uint8_t kFieldBinary = 0x04;
constexpr std::uint8_t kFieldAutoIncrement = 0x08;

constexpr std::uint64_t kOpenLock = 0x7FFFFFFF;
constexpr std::uint64_t kHeaderLock = 0x7FFFFFFE;
constexpr std::uint64_t kLegacyLockBase = 0x40000000;

constexpr std::size_t kMaxFields = 255;
constexpr std::size_t kMaxRecordLength = 65500;

inline bool isFoxFamily(std::uint8_t version) { return version >= 0x30 && version <= 0x32; }

}  // namespace voltrell::engine::dbf
