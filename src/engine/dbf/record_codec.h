#pragma once
// Field values in the bytes of one record: decoding with the tolerance of xBase readers
// (blank numbers are 0, asterisks mean overflow, bad dates are empty) and encoding with the
// padded fixed-width rules; a value that does not fit its field is refused (InvalidValue
// naming the field), never cut or stored as asterisks. Memo contents live elsewhere: for
// memo fields the codec handles only the block pointer.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/field.h"
#include "engine/value.h"

namespace voltrell::engine::dbf {

class RecordCodec {
 public:
  // `fields` must outlive the codec; memo pointers are 4 bytes binary or 10 ASCII digits.
  RecordCodec(const std::vector<Field>& fields, int memoPointerWidth);

  bool isNull(const Field& field, std::span<const std::uint8_t> record) const;
  // Any field but a memo; NULL gives Null.
  Value decode(const Field& field, std::span<const std::uint8_t> record) const;
  // The field's stored bytes (V/Q: up to their length), no conversion.
  std::string stored(const Field& field, std::span<const std::uint8_t> record) const;

  // Any field but a memo; Null sets the null bit (refused unless the field is nullable).
  void encode(const Field& field, const Value& value, std::span<std::uint8_t> record) const;
  void setNull(const Field& field, bool null, std::span<std::uint8_t> record) const;

  std::uint32_t memoPointer(const Field& field, std::span<const std::uint8_t> record) const;
  void setMemoPointer(const Field& field, std::uint32_t block,
                      std::span<std::uint8_t> record) const;

  // A live record with every field blank (and not NULL).
  std::vector<std::uint8_t> blankRecord(std::size_t recordLength) const;

 private:
  bool bit(int index, std::span<const std::uint8_t> record) const;
  void setBit(int index, bool on, std::span<std::uint8_t> record) const;

  const std::vector<Field>& fields_;
  const Field* nullFlags_ = nullptr;
  int memoWidth_;
};

// The text of a number as an N field of that width and decimals stores it, or nothing
// when it does not fit.
std::optional<std::string> formatNumeric(double value, int length, int decimals);

}  // namespace voltrell::engine::dbf
