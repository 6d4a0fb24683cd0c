#pragma once
// Helpers for the index tests: a temporary folder, tables held in memory as record bytes
// (built field by field, or read from a fixture .DBF), and the index opened on them.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/error.h"
#include "engine/field.h"
#include "engine/table_index.h"

namespace voltrell::engine::cdx::testing {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::filesystem::path fixturePath(const std::string& name);  // tests/fixtures/foreign/NAME

// Records as bytes with their layout; records are numbered from 1.
class MemoryTable {
 public:
  explicit MemoryTable(std::vector<Field> fields);
  static MemoryTable fromDbf(const std::filesystem::path& dbf);  // header, fields, records

  const std::vector<Field>& fields() const { return *fields_; }
  std::uint32_t count() const { return static_cast<std::uint32_t>(records_.size()); }
  RecordView view(std::uint32_t recno) const;
  RecordView view(const std::vector<std::uint8_t>& bytes) const;  // bytes kept by a caller
  RecordSource source() const;

  std::uint32_t appendBlank();
  void setText(std::uint32_t recno, const std::string& field, const std::string& text);
  void setDate(std::uint32_t recno, const std::string& field, const std::string& yyyymmdd);
  void setNumber(std::uint32_t recno, const std::string& field, double value);
  void setDeleted(std::uint32_t recno, bool deleted);
  std::vector<std::uint8_t>& bytes(std::uint32_t recno) { return records_.at(recno - 1); }
  void removeDeleted();  // like packing the table

 private:
  const Field& field(const std::string& name) const;
  std::shared_ptr<std::vector<Field>> fields_;
  std::uint32_t recordLength_ = 1;
  std::vector<std::vector<std::uint8_t>> records_;
};

// A field list with offsets filled in (deletion flag at byte 0).
std::vector<Field> layout(const std::vector<FieldSpec>& specs);

TagSpec tagSpec(std::string name, std::string expression, std::string forClause = {},
                bool descending = false, bool unique = false);

// A tag's records walked first to last with after(), and last to first with before() (given
// back in forward order); either walk stops after count() + 1 records.
std::vector<std::uint32_t> visitForward(TagOrder& tag, const MemoryTable& table);
std::vector<std::uint32_t> visitBackward(TagOrder& tag, const MemoryTable& table);

// The visiting order a tag must have for these records: sorted (key, record), reversed
// for descending tags, unique tags keeping the lowest record of each key.
std::vector<std::uint32_t> modelOrder(TagOrder& tag, const MemoryTable& table);

IndexContext contextFor(const std::filesystem::path& cdx, const MemoryTable& table,
                        OpenMode mode = OpenMode::Exclusive);

}  // namespace voltrell::engine::cdx::testing
