#pragma once
// Field descriptions of a table: what a caller asks for when creating a table (FieldSpec)
// and what the engine read from a table's header (Field), plus a view of one record's bytes.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace voltrell::engine {

// Field type letters as stored in the descriptor.
enum class FieldType : char {
  Character = 'C',
  Date = 'D',
  Logical = 'L',
  Numeric = 'N',
  Float = 'F',
  Memo = 'M',
  General = 'G',
  Picture = 'P',
  Blob = 'W',
  Integer = 'I',
  Currency = 'Y',
  Double = 'B',
  DateTime = 'T',
  Varchar = 'V',
  Varbinary = 'Q',
  NullFlags = '0',
};

struct FieldSpec {
  std::string name;  // up to 10 characters; stored upper case
  FieldType type = FieldType::Character;
  int length = 0;  // ignored for types of fixed width (D, L, M, G, I, Y, B, T)
  int decimals = 0;
  bool nullable = false;
  bool binary = false;
};

struct Field {
  std::string name;  // upper case, as stored
  FieldType type = FieldType::Character;
  std::uint32_t offset = 0;  // inside the record; the deletion flag is byte 0
  int length = 0;
  int decimals = 0;
  std::uint8_t flags = 0;      // descriptor byte 18
  int nullBit = -1;            // bit in _NullFlags, or -1
  int varLengthBit = -1;       // V/Q length bit in _NullFlags, or -1
  std::uint32_t autoNext = 0;  // autoincrement: next value (descriptor bytes 19-22)
  std::uint8_t autoStep = 0;   // autoincrement: step (descriptor byte 23)
  bool isSystem() const { return (flags & 0x01) != 0; }
  bool isNullable() const { return (flags & 0x02) != 0; }
  bool isBinary() const { return (flags & 0x04) != 0; }
  bool isAutoIncrement() const { return (flags & 0x08) != 0; }
  bool isMemoLike() const {  // M, G, P, W: a pointer into the memo file
    return type == FieldType::Memo || type == FieldType::General || type == FieldType::Picture ||
           type == FieldType::Blob;
  }
};

// The bytes of one record together with the layout that gives them meaning.
struct RecordView {
  const std::vector<Field>* fields = nullptr;  // user fields and _NullFlags, in order
  std::span<const std::uint8_t> bytes;         // the whole record, deletion flag first
  bool deleted() const { return !bytes.empty() && bytes[0] == '*'; }
};

}  // namespace voltrell::engine
