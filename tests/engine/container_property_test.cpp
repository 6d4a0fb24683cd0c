/*
 * Pins the byte layout of catalogue properties: a four-byte little-endian length that counts the
 * whole entry, a two-byte id width of 1, the id byte, then the value. Single entries are compared
 * with exact bytes in both directions, a list must keep its order, and damaged input must decode
 * to nullopt.
 */
#include "engine/container_property.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.h"
#include "support/test_support.h"

namespace voltrell::engine {
namespace {

// Builds the string from numbers so that zero bytes are kept; each value is cut to its low eight
// bits.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (const int v : values) out += static_cast<char>(v);
  return out;
}

struct Encoded {
  CatalogueProperty property;
  std::string bytes;
};

class PropertyBytes : public ::testing::TestWithParam<Encoded> {};

TEST_P(PropertyBytes, EncodeAndDecodeExactly) {
  EXPECT_EQ(encodeProperties({GetParam().property}), GetParam().bytes);
  const auto decoded = decodeProperties(GetParam().bytes);
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->size(), 1u);
  EXPECT_EQ((*decoded)[0].id, GetParam().property.id);
  EXPECT_EQ((*decoded)[0].value, GetParam().property.value);
}

// "asset.dbf" takes 7 header bytes, 9 characters and a closing zero: 17, or 0x11. Integer values
// are big-endian, unlike the length, so 10 ends in 0x0A.
INSTANTIATE_TEST_SUITE_P(
    Entries, PropertyBytes,
    ::testing::Values(
        Encoded{stringProperty(property_id::kPath, "asset.dbf"),
                bytes({0x11, 0, 0, 0, 1, 0, 1, 'a', 's', 's', 'e', 't', '.', 'd', 'b', 'f', 0})},
        Encoded{{property_id::kClass, std::string(1, '\x01')}, bytes({8, 0, 0, 0, 1, 0, 2, 1})},
        Encoded{int32Property(property_id::kVersion, 10),
                bytes({0x0B, 0, 0, 0, 1, 0, 0x18, 0, 0, 0, 0x0A})},
        Encoded{int32Property(7, -1), bytes({0x0B, 0, 0, 0, 1, 0, 7, 0xFF, 0xFF, 0xFF, 0xFF})}),
    [](const auto& row) { return caseName(row.index, testing::hex(row.param.bytes)); });

TEST(CatalogueProperties, SeveralEntriesRoundTripInOrder) {
  // The 300-byte value makes an entry of 307 bytes, which needs the second byte of the length.
  const std::vector<CatalogueProperty> properties = {
      stringProperty(property_id::kPath, "popasset.dbf"),
      {property_id::kClass, "\x01"},
      stringProperty(7, ""),
      {99, std::string(300, 'x')}};
  const auto decoded = decodeProperties(encodeProperties(properties));
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->size(), properties.size());
  for (std::size_t i = 0; i < properties.size(); ++i) {
    EXPECT_EQ((*decoded)[i].id, properties[i].id);
    EXPECT_EQ((*decoded)[i].value, properties[i].value);
  }
  EXPECT_EQ(propertyText((*decoded)[0]), "popasset.dbf");
  // No bytes at all is a valid empty list, not a refusal.
  EXPECT_EQ(decodeProperties("")->size(), 0u);
}

class DamagedProperties : public ::testing::TestWithParam<std::string> {};

TEST_P(DamagedProperties, AreRefused) { EXPECT_EQ(decodeProperties(GetParam()), std::nullopt); }

// Most rows bend one valid 8-byte entry. The last keeps it whole and adds two bytes, so a good
// first entry does not save the rest.
INSTANTIATE_TEST_SUITE_P(
    Memos, DamagedProperties,
    ::testing::Values(bytes({8, 0, 0, 0, 1, 0}),        // header cut short
                      bytes({9, 0, 0, 0, 1, 0, 2, 1}),  // length past the end
                      bytes({6, 0, 0, 0, 1, 0, 2, 1}),  // length below its header
                      bytes({0, 0, 0, 0, 1, 0, 2, 1}),  // zero length would loop
                      bytes({8, 0, 0, 0, 2, 0, 2, 1}),  // id of two bytes
                      bytes({8, 0, 0, 0, 1, 0, 2, 1, 0xFF, 0xFF})),
    [](const auto& row) {
      return caseName(row.index, testing::hex(row.param));
    });  // trailing garbage

}  // namespace
}  // namespace voltrell::engine
