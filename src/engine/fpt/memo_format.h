#pragma once
// On-disk layout of a .FPT memo file (all integers big-endian), and of the older .DBT.
//
// .FPT header, 512 bytes at offset 0:
//   Off  Size  Meaning
//     0     4  next free block: where the next appended memo starts
//     4     2  unused, zero
//     6     2  block size in bytes (64 by default)
//     8   504  unused, zeros (other writers keep private signatures here)
// Block n starts at n * blockSize; the header fills blocks 0 .. ceil(512 / blockSize) - 1.
//
// Memo block:
//     0     4  type: 0 picture/binary, 1 text, 2 embedded object (readers accept any)
//     4     4  data length, this 8-byte block header excluded
//     8   len  data; the last block is padded with zeros (the file's last memo may be unpadded)
//
// .DBT (tables 0x83): 512-byte blocks, block 0 the header (next free, u32 little-endian at 0);
// a memo's text runs to the first 0x1A.
//
// Lock: 1 byte at 0x40000000 of the .FPT around every allocation of new blocks.

#include <cstdint>

namespace voltrell::engine::fpt {

constexpr std::uint32_t kHeaderSize = 512;
constexpr std::uint32_t kOffNextFree = 0;
constexpr std::uint32_t kOffBlockSize = 6;
constexpr std::uint32_t kBlockHeaderSize = 8;
constexpr std::uint32_t kOffBlockType = 0;
constexpr std::uint32_t kOffBlockLength = 4;
constexpr std::uint32_t kDefaultBlockSize = 64;

constexpr std::uint32_t kTypePicture = 0;
constexpr std::uint32_t kTypeText = 1;
constexpr std::uint32_t kTypeObject = 2;

constexpr std::uint32_t kDbtBlockSize = 512;
constexpr std::uint8_t kDbtTerminator = 0x1A;

constexpr std::uint64_t kAllocationLock = 0x40000000;

inline std::uint32_t firstUsableBlock(std::uint32_t blockSize) {
  return (kHeaderSize + blockSize - 1) / blockSize;
}

}  // namespace voltrell::engine::fpt
