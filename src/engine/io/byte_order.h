/*
 * Turns integers into bytes and back at a given offset, one byte at a time, so the result does not
 * depend on the machine's own byte order or on alignment. The spans are not range-checked: `at +
 * width` must lie within the buffer.
 */
#pragma once
// Little- and big-endian integer access to byte buffers, for the on-disk layouts.

#include <cstddef>
#include <cstdint>
#include <span>

namespace voltrell::engine::io {

// Goes from the highest address down: bytes 34 12 with width 2 give 0x12, then 0x1234. The result
// holds 4 bytes at most.
inline std::uint32_t getLe(std::span<const std::uint8_t> b, std::size_t at, int width) {
  std::uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
  return v;
}
inline std::uint32_t getBe(std::span<const std::uint8_t> b, std::size_t at, int width) {
  std::uint32_t v = 0;
  for (int i = 0; i < width; ++i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
  return v;
}
// Stores the low `width` bytes of `v`; higher bytes are dropped silently.
inline void putLe(std::span<std::uint8_t> b, std::size_t at, int width, std::uint64_t v) {
  for (int i = 0; i < width; ++i)
    b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void putBe(std::span<std::uint8_t> b, std::size_t at, int width, std::uint64_t v) {
  for (int i = 0; i < width; ++i)
    b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * (width - 1 - i)));
}
inline std::uint64_t getLe64(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint64_t>(getLe(b, at, 4)) |
         (static_cast<std::uint64_t>(getLe(b, at + 4, 4)) << 32);
}

}  // namespace voltrell::engine::io
