/*
 * Turns a list of catalogue properties into the bytes of a PROPERTY memo and back, and builds or
 * reads single values. Entry headers are little-endian, while integer values are big-endian.
 * Decoding checks each header before using it and rejects the whole memo at the first bad one.
 */
#include "engine/container_property.h"

#include <utility>

namespace voltrell::engine {
namespace {

constexpr std::size_t kEntryHeader = 7;  // u32 length, u16 id length, u8 id

void appendLe(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Starts at the highest byte, which is stored last. The caller must have checked that at + count
// lies within bytes.
std::uint32_t readLe(std::string_view bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

}  // namespace

// The length counts the header as well. Property 24 with the integer 10 has a four-byte value, so
// its length is 11 and the entry is 0B 00 00 00 01 00 18 00 00 00 0A.
std::string encodeProperties(const std::vector<CatalogueProperty>& properties) {
  std::string out;
  for (const CatalogueProperty& property : properties) {
    appendLe(out, static_cast<std::uint32_t>(kEntryHeader + property.value.size()), 4);
    appendLe(out, 1, 2);
    out += static_cast<char>(property.id);
    out += property.value;
  }
  return out;
}

// An empty memo gives an empty list, not a failure.
std::optional<std::vector<CatalogueProperty>> decodeProperties(std::string_view memo) {
  std::vector<CatalogueProperty> properties;
  std::size_t at = 0;
  while (at < memo.size()) {
    if (memo.size() - at < kEntryHeader) return std::nullopt;
    const std::uint32_t length = readLe(memo, at, 4);
    const std::uint32_t idLength = readLe(memo, at + 4, 2);
    // The lower bound also guarantees that at moves forward, so the loop ends. Comparing with the
    // bytes left avoids adding a length read from the file to at.
    if (length < kEntryHeader || length > memo.size() - at || idLength != 1) return std::nullopt;
    properties.push_back({static_cast<std::uint8_t>(memo[at + 6]),
                          std::string(memo.substr(at + kEntryHeader, length - kEntryHeader))});
    at += length;
  }
  return properties;
}

CatalogueProperty stringProperty(std::uint8_t id, std::string_view text) {
  std::string value(text);
  value += '\0';
  return {id, std::move(value)};
}

CatalogueProperty int32Property(std::uint8_t id, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  std::string bytes;
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((bits >> shift) & 0xFF);
  return {id, bytes};
}

// If there is no NUL, find returns npos and the whole value is returned.
std::string propertyText(const CatalogueProperty& property) {
  return property.value.substr(0, property.value.find('\0'));
}

}  // namespace voltrell::engine
