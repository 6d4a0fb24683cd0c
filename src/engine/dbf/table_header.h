#pragma once
// The header of a .DBF table held in memory: parsed from a file with every length, count
// and descriptor checked (a bad header throws NotATable naming the file and the fault), or
// built for a new table from its field definitions.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "engine/date.h"
#include "engine/field.h"

namespace voltrell::engine::dbf {

struct TableHeader {
  std::uint8_t version = 0x30;
  Date lastUpdate;
  std::uint32_t recordCount = 0;
  std::uint16_t headerLength = 0;
  std::uint16_t recordLength = 0;
  std::uint8_t flags = 0;
  std::uint8_t codePageMark = 0x03;
  std::vector<Field> fields;  // user fields, then _NullFlags if any
  std::string backlink;       // container file name; empty for a free table

  bool foxFamily() const;
  int memoPointerWidth() const { return foxFamily() ? 4 : 10; }
  bool hasMemoFields() const;
  const Field* nullFlags() const;  // the _NullFlags field, or nullptr

  // Parses the whole header (`bytes` holds at least headerLength bytes, or the whole file
  // when shorter). The record count is clipped to what `fileSize` holds.
  static TableHeader parse(std::span<const std::uint8_t> bytes, std::uint64_t fileSize,
                           const std::filesystem::path& path);
  // A new 0x30 table's header; throws InvalidArgument for an unacceptable field list.
  static TableHeader build(const std::vector<FieldSpec>& specs, std::uint8_t codePageMark);

  // This table's header with one more field after the last user field (the _NullFlags field
  // grows or appears as needed); throws InvalidArgument for a bad or duplicate field.
  TableHeader withField(const FieldSpec& spec) const;

  std::vector<std::uint8_t> serialize() const;
  // Bytes 1..7: date and record count, written after every append. The year byte is the
  // year mod 100 in the 0x30 family and the year - 1900 in older tables.
  void putDateAndCount(std::span<std::uint8_t> bytes, Date date, std::uint32_t count) const;
};

// Bytes 1..3 of a header as a date (year mod 100 or year - 1900); empty when invalid.
Date headerDate(std::uint8_t year, std::uint8_t month, std::uint8_t day);

// Lays out user fields: offsets from 1, null and length bits, and the _NullFlags field when
// needed. Throws InvalidArgument for duplicate names, bad lengths or types.
std::vector<Field> layoutFields(const std::vector<FieldSpec>& specs);

}  // namespace voltrell::engine::dbf
