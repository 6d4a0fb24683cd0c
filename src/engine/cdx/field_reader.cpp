/*
 * Turns a field's raw record bytes into the typed Value that key expressions compute with.
 * readField copies the bytes into a local buffer and decodes that copy by field type, with
 * littleEndian for the binary integers and flagBit to learn whether a Varchar is shorter than its
 * field. Nothing is kept between calls.
 */
#include "engine/cdx/field_reader.h"

#include <cstdlib>
#include <cstring>

namespace voltrell::engine::cdx {

namespace {

std::int64_t littleEndian(const std::uint8_t* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  // Sign extension: FE FF FF FF gives 0xFFFFFFFE with bit 31 set, so the upper 32 bits are filled
  // and the result is -2. Eight bytes need none, and a shift by 64 would be undefined.
  if (bytes < 8 && (v >> (8 * bytes - 1)) != 0) v |= ~std::uint64_t{0} << (8 * bytes);
  return static_cast<std::int64_t>(v);
}

bool flagBit(const RecordView& record, int bit) {
  if (bit < 0) return false;
  for (const Field& f : *record.fields) {
    if (f.type != FieldType::NullFlags) continue;
    // Bits count from the lowest bit of the first flag byte: bit 10 is bit 2 of byte 1.
    auto byte = static_cast<std::size_t>(bit / 8);
    if (byte >= static_cast<std::size_t>(f.length) || f.offset + byte >= record.bytes.size()) {
      return false;
    }
    return (record.bytes[f.offset + byte] >> (bit % 8) & 1) != 0;
  }
  return false;
}

}  // namespace

bool indexableField(const Field& field) {
  switch (field.type) {
    case FieldType::Character:
    case FieldType::Varchar:
    case FieldType::Date:
    case FieldType::Logical:
    case FieldType::Numeric:
    case FieldType::Float:
    case FieldType::Integer:
    case FieldType::Currency:
    case FieldType::Double:
    case FieldType::DateTime:
      return true;
    default:
      return false;
  }
}

Value readField(const RecordView& record, const Field& field) {
  const auto length = static_cast<std::size_t>(field.length);
  // A field that reaches past the end of the record keeps these blanks and is decoded from them.
  std::string raw(length, ' ');
  if (field.offset + length <= record.bytes.size()) {
    std::memcpy(raw.data(), record.bytes.data() + field.offset, length);
  }
  const auto* p = reinterpret_cast<const std::uint8_t*>(raw.data());
  switch (field.type) {
    case FieldType::Character:
      return raw;
    case FieldType::Varchar:
      if (flagBit(record, field.varLengthBit) && length > 0) {
        // With the flag set, the last byte holds the used length. For length 10 and a last byte of
        // 3, bytes 3 to 9 become blanks, the length byte included; the cap keeps replace within
        // the string.
        std::size_t used = std::min<std::size_t>(p[length - 1], length);
        raw.replace(used, std::string::npos, length - used, ' ');
      }
      return raw;
    case FieldType::Date:
      return Date::fromDtos(raw).value_or(Date{});
    case FieldType::Logical:
      return raw[0] == 'T' || raw[0] == 't' || raw[0] == 'Y' || raw[0] == 'y';
    case FieldType::Numeric:
    case FieldType::Float:
      // strtod skips leading blanks and gives 0 for an all-blank field.
      return std::strtod(raw.c_str(), nullptr);
    case FieldType::Integer:
      return littleEndian(p, 4);
    case FieldType::Currency:
      // Stored as a count of ten-thousandths: 12345 reads as 1.2345.
      return static_cast<double>(littleEndian(p, 8)) / 10000.0;
    case FieldType::Double: {
      double d = 0;
      std::memcpy(&d, p, 8);
      return d;
    }
    case FieldType::DateTime: {
      auto jdn = littleEndian(p, 4);
      auto ms = littleEndian(p + 4, 4);
      return DateTime{Date::fromJulianDay(jdn), static_cast<std::uint32_t>(ms)};
    }
    default:
      return raw;
  }
}

}  // namespace voltrell::engine::cdx
