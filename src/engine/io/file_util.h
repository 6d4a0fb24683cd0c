#pragma once
// Byte-buffer helpers over File, and the error texts every engine file access shares.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "engine/error.h"
#include "engine/file.h"

namespace voltrell::engine::io {

// Up to `count` bytes at `offset` (fewer at the end of the file).
std::vector<std::uint8_t> readBytes(File& file, std::uint64_t offset, std::size_t count);
// Exactly buffer.size() bytes, or a Corrupt error naming `what` of `path`.
void readExactly(File& file, std::uint64_t offset, std::span<std::uint8_t> buffer,
                 const std::filesystem::path& path, const std::string& what);
// The error of a read that ended `got` bytes into the `asked` at `offset`.
[[noreturn]] void throwShortRead(const std::filesystem::path& path, const std::string& what,
                                 std::uint64_t offset, std::size_t got, std::size_t asked);
void writeBytes(File& file, std::uint64_t offset, std::span<const std::uint8_t> data);
// Copies a whole file to `to` (replaced when it exists) and syncs the copy.
void copyFile(FileSystem& fs, const std::filesystem::path& from, const std::filesystem::path& to);

[[noreturn]] void throwCorrupt(ErrorNumber number, const std::filesystem::path& path,
                               const std::string& what);

}  // namespace voltrell::engine::io
