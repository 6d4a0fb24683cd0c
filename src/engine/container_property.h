#pragma once
// The PROPERTY memo of a catalogue record: entries of (u32 LE entry length including its
// 4 bytes, u16 LE id length = 1, u8 id, value). Internal to the container code.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace voltrell::engine {

struct CatalogueProperty {
  std::uint8_t id = 0;
  std::string value;  // raw value bytes (strings carry their closing NUL)
};

namespace property_id {
constexpr std::uint8_t kPath = 1;
constexpr std::uint8_t kClass = 2;
constexpr std::uint8_t kVersion = 24;
}  // namespace property_id

std::string encodeProperties(const std::vector<CatalogueProperty>& properties);
// Nothing when an entry's length runs outside the memo or below its own header.
std::optional<std::vector<CatalogueProperty>> decodeProperties(std::string_view memo);

CatalogueProperty stringProperty(std::uint8_t id, std::string_view text);  // adds the NUL
CatalogueProperty int32Property(std::uint8_t id, std::int32_t value);      // big-endian
// Text of a string property: its bytes up to the first NUL.
std::string propertyText(const CatalogueProperty& property);

}  // namespace voltrell::engine
