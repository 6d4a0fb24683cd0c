/*
 * Converts between one fuzz input and the files packed in it, using the same length prefixes both
 * ways; splitting cuts lengths to fit and does not reject short input.
 */
#include "fuzz_files.h"

#include <algorithm>

namespace voltrell::fuzz {

constexpr std::size_t kLengthBytes = 4;

std::vector<Bytes> splitFiles(std::span<const std::uint8_t> input, std::size_t count) {
  std::vector<std::size_t> lengths;
  std::size_t at = 0;
  for (std::size_t i = 0; i + 1 < count; ++i) {
    std::size_t length = 0;
    // Bytes missing from a short input count as zero: 05 01 alone gives 5 + 256 = 261.
    for (std::size_t b = 0; b < kLengthBytes && at < input.size(); ++b, ++at)
      length |= static_cast<std::size_t>(input[at]) << (8 * b);
    lengths.push_back(length);
  }
  std::vector<Bytes> files;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t left = input.size() - at;
    // With 10 bytes left, a length of 12 takes those 10 and the files after it come out empty.
    const std::size_t length = i + 1 < count ? std::min(lengths[i], left) : left;
    files.emplace_back(input.begin() + static_cast<std::ptrdiff_t>(at),
                       input.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
  }
  return files;
}

Bytes packFiles(const std::vector<Bytes>& files) {
  Bytes input;
  for (std::size_t i = 0; i + 1 < files.size(); ++i) {
    const std::size_t length = files[i].size();
    for (std::size_t b = 0; b < kLengthBytes; ++b)
      input.push_back(static_cast<std::uint8_t>(length >> (8 * b)));
  }
  for (const Bytes& file : files) input.insert(input.end(), file.begin(), file.end());
  return input;
}

}  // namespace voltrell::fuzz
