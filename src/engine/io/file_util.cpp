/*
 * Byte-level helpers over File: reads that either accept or reject a short result, a write, a
 * whole-file copy, and the throwing of Corrupt errors that carry the path.
 */
#include "engine/io/file_util.h"

namespace voltrell::engine::io {

std::vector<std::uint8_t> readBytes(File& file, std::uint64_t offset, std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  std::size_t got = file.readAt(offset, std::as_writable_bytes(std::span(bytes)));
  // Cut to what was really read, so the caller sees a short read from the length; nothing read
  // gives an empty vector.
  bytes.resize(got);
  return bytes;
}

void readExactly(File& file, std::uint64_t offset, std::span<std::uint8_t> buffer,
                 const std::filesystem::path& path, const std::string& what) {
  std::size_t got = file.readAt(offset, std::as_writable_bytes(buffer));
  if (got != buffer.size()) throwShortRead(path, what, offset, got, buffer.size());
}

void throwShortRead(const std::filesystem::path& path, const std::string& what,
                    std::uint64_t offset, std::size_t got, std::size_t asked) {
  throw EngineError(ErrorKind::Corrupt, ErrorNumber::ReadFailed, "File ends inside " + what,
                    path.string() + ": " + std::to_string(got) + " of " + std::to_string(asked) +
                        " bytes at offset " + std::to_string(offset));
}

void writeBytes(File& file, std::uint64_t offset, std::span<const std::uint8_t> data) {
  file.writeAt(offset, std::as_bytes(data));
}

void copyFile(FileSystem& fs, const std::filesystem::path& from, const std::filesystem::path& to) {
  // The source is opened first, so if that throws, an existing target has not been replaced yet.
  auto source = fs.open(from, OpenFlags::ReadOnly);
  auto target = fs.open(to, OpenFlags::CreateOrReplace);
  constexpr std::size_t kChunk = 1 << 20;
  std::uint64_t size = source->size();
  // A file of 2.5 MiB takes three rounds, the last one writing only the half MiB that readBytes
  // returned.
  for (std::uint64_t at = 0; at < size; at += kChunk) {
    auto chunk = readBytes(*source, at, kChunk);
    if (chunk.empty()) break;
    writeBytes(*target, at, chunk);
  }
  // Flushing before the return lets a failed flush reach the caller as an exception.
  target->sync();
}

void throwCorrupt(ErrorNumber number, const std::filesystem::path& path, const std::string& what) {
  throw EngineError(ErrorKind::Corrupt, number, what, path.string());
}

}  // namespace voltrell::engine::io
