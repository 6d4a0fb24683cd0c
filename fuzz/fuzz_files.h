#pragma once
// How one fuzz input holds several files. For n files the input starts with n - 1 lengths
// (4 bytes each, little endian), then holds the files one after another; the last file takes
// whatever is left. A length that reaches past the end is cut to what is left, so every input
// splits into n files (some perhaps empty).

#include <cstdint>
#include <span>
#include <vector>

namespace voltrell::fuzz {

using Bytes = std::vector<std::uint8_t>;

std::vector<Bytes> splitFiles(std::span<const std::uint8_t> input, std::size_t count);
// The input that splitFiles() splits into `files`.
Bytes packFiles(const std::vector<Bytes>& files);

}  // namespace voltrell::fuzz
