/*
 * Supplies the index tests with tables held in memory and with an expected order to compare
 * against. A table is laid out by layout and filled by the setters, or read from a file by
 * fromDbf, and reaches the index through views and a record source. The visit functions walk a tag
 * through the index, while modelOrder sorts the keys itself and does no walking, so the two can be
 * set against each other. Views, sources and contexts point into the table, which must outlive
 * them.
 */
#include "cdx_test_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace voltrell::engine::cdx::testing {

TempFolder::TempFolder() {
  // The process number and a random number keep the folders of tests that run at the same time
  // apart.
  std::random_device random;
  path_ = std::filesystem::temp_directory_path() /
          ("voltrell-cdx-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
  std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
  // With an error code remove_all reports failure instead of throwing, which a destructor must not
  // do.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path fixturePath(const std::string& name) {
  return std::filesystem::path(VOLTRELL_FIXTURES) / "foreign" / name;
}

MemoryTable::MemoryTable(std::vector<Field> fields)
    : fields_(std::make_shared<std::vector<Field>>(std::move(fields))) {
  // The record ends where its furthest field ends; without fields it is the one byte of the
  // deletion flag.
  for (const Field& f : *fields_) {
    recordLength_ =
        std::max<std::uint32_t>(recordLength_, f.offset + static_cast<std::uint32_t>(f.length));
  }
}

std::vector<Field> layout(const std::vector<FieldSpec>& specs) {
  std::vector<Field> fields;
  std::uint32_t offset = 1;
  for (const FieldSpec& s : specs) {
    Field f;
    f.name = s.name;
    f.type = s.type;
    // Dates and logicals have a fixed width whatever length the spec gives. Two character fields
    // of 30 get the offsets 1 and 31, which makes a record of 61 bytes.
    f.length = s.type == FieldType::Date ? 8 : (s.type == FieldType::Logical ? 1 : s.length);
    f.decimals = s.decimals;
    f.offset = offset;
    offset += static_cast<std::uint32_t>(f.length);
    fields.push_back(f);
  }
  return fields;
}

MemoryTable MemoryTable::fromDbf(const std::filesystem::path& dbf) {
  std::ifstream in(dbf, std::ios::binary);
  std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), {});
  // A file that cannot be opened reads as empty and ends here too.
  if (file.size() < 32) throw std::runtime_error("not a table: " + dbf.string());
  // Reads n bytes with the lowest first, starting from the highest: 0x58 0x02 gives 0x02, then
  // 0x0258, which is 600.
  auto le = [&](std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | file[at + static_cast<std::size_t>(i)];
    return v;
  };
  std::uint32_t count = le(4, 4);
  std::uint32_t headerLength = le(8, 2);
  std::uint32_t recordLength = le(10, 2);
  std::vector<Field> fields;
  // Counts nullable fields alone, so the first of them gets bit 0 wherever it stands in the
  // record.
  int nullBit = 0;
  // Field descriptors take 32 bytes each after a header of 32, up to the 0x0D mark or the end of
  // the header.
  for (std::size_t at = 32; at + 32 <= headerLength && file[at] != 0x0D; at += 32) {
    Field f;
    // A name may fill its 11 bytes with no zero after it, hence the bounded length.
    f.name = std::string(reinterpret_cast<const char*>(&file[at]),
                         strnlen(reinterpret_cast<const char*>(&file[at]), 11));
    f.type = static_cast<FieldType>(file[at + 11]);
    f.offset = le(at + 12, 4);
    f.length = file[at + 16];
    f.decimals = file[at + 17];
    f.flags = file[at + 18];
    if (f.isNullable()) f.nullBit = nullBit++;
    fields.push_back(f);
  }
  MemoryTable table(std::move(fields));
  for (std::uint32_t i = 0; i < count; ++i) {
    std::size_t at = headerLength + std::size_t{i} * recordLength;
    // A record cut off by the end of the file is left out, so count() can be lower than the number
    // in the header.
    if (at + recordLength > file.size()) break;
    table.records_.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(at),
                                file.begin() + static_cast<std::ptrdiff_t>(at + recordLength));
  }
  // The header's length replaces the one worked out from the fields, so that blank records added
  // later are as long as those read.
  table.recordLength_ = recordLength;
  return table;
}

RecordView MemoryTable::view(std::uint32_t recno) const {
  RecordView v;
  v.fields = fields_.get();
  v.bytes = records_.at(recno - 1);
  return v;
}

RecordView MemoryTable::view(const std::vector<std::uint8_t>& bytes) const {
  RecordView v;
  v.fields = fields_.get();
  v.bytes = bytes;
  return v;
}

// Gives false for a number outside 1 to count(). The function holds a pointer to this table, so
// the table must not be moved or destroyed while an index uses it.
RecordSource MemoryTable::source() const {
  return [this](std::uint32_t recno, RecordView& out) {
    if (recno < 1 || recno > count()) return false;
    out = view(recno);
    return true;
  };
}

// Blanks also fill the flag byte, so the new record is not deleted. The count after adding is its
// number.
std::uint32_t MemoryTable::appendBlank() {
  records_.emplace_back(recordLength_, ' ');
  return count();
}

const Field& MemoryTable::field(const std::string& name) const {
  for (const Field& f : *fields_) {
    if (f.name == name) return f;
  }
  throw std::runtime_error("no field " + name);
}

// The text is padded with blanks or cut to the width of the field, so the neighbouring fields stay
// untouched.
void MemoryTable::setText(std::uint32_t recno, const std::string& name, const std::string& text) {
  const Field& f = field(name);
  std::string padded = text;
  padded.resize(static_cast<std::size_t>(f.length), ' ');
  std::memcpy(bytes(recno).data() + f.offset, padded.data(), padded.size());
}

void MemoryTable::setDate(std::uint32_t recno, const std::string& name,
                          const std::string& yyyymmdd) {
  setText(recno, name, yyyymmdd);
}

// The number is aligned to the right with the field's decimals: 3.5 in a field of 8 with 2
// decimals is stored as four blanks and "3.50".
void MemoryTable::setNumber(std::uint32_t recno, const std::string& name, double value) {
  const Field& f = field(name);
  char text[64];
  std::snprintf(text, sizeof text, "%*.*f", f.length, f.decimals, value);
  setText(recno, name, text);
}

void MemoryTable::setDeleted(std::uint32_t recno, bool deleted) {
  bytes(recno)[0] = deleted ? '*' : ' ';
}

// The records that remain are numbered anew, so an index built before this no longer fits the
// table.
void MemoryTable::removeDeleted() {
  std::erase_if(records_, [](const std::vector<std::uint8_t>& r) { return r[0] == '*'; });
}

TagSpec tagSpec(std::string name, std::string expression, std::string forClause, bool descending,
                bool unique) {
  TagSpec spec;
  spec.name = std::move(name);
  spec.expression = std::move(expression);
  spec.forClause = std::move(forClause);
  spec.descending = descending;
  spec.unique = unique;
  return spec;
}

IndexContext contextFor(const std::filesystem::path& cdx, const MemoryTable& table, OpenMode mode) {
  IndexContext context;
  context.fileSystem = &FileSystem::real();
  context.path = cdx;
  context.fields = &table.fields();
  context.mode = mode;
  return context;
}

// The limit lets an endless walk come back as a list that is one too long, which then fails the
// comparison instead of hanging the test.
std::vector<std::uint32_t> visitForward(TagOrder& tag, const MemoryTable& table) {
  std::vector<std::uint32_t> out;
  for (auto r = tag.first(); r && out.size() <= table.count(); r = tag.after(*r, table.view(*r))) {
    out.push_back(*r);
  }
  return out;
}

std::vector<std::uint32_t> visitBackward(TagOrder& tag, const MemoryTable& table) {
  std::vector<std::uint32_t> out;
  for (auto r = tag.last(); r && out.size() <= table.count(); r = tag.before(*r, table.view(*r))) {
    out.push_back(*r);
  }
  std::reverse(out.begin(), out.end());
  return out;
}

// For the keys A, B, A in records 1 to 3 the order is 1, 3, 2, and 2, 3, 1 when descending: equal
// keys are reversed too. A unique tag gives 1, 2. Records for which keyOf gives no key are left
// out.
std::vector<std::uint32_t> modelOrder(TagOrder& tag, const MemoryTable& table) {
  std::vector<std::pair<std::string, std::uint32_t>> keys;
  for (std::uint32_t r = 1; r <= table.count(); ++r) {
    if (auto key = tag.keyOf(table.view(r))) keys.emplace_back(*key, r);
  }
  std::sort(keys.begin(), keys.end());
  // This has to come before the reversal: the lowest record of each key is still the first of its
  // run here, and unique keeps the first.
  if (tag.info().unique) {
    keys.erase(std::unique(keys.begin(), keys.end(),
                           [](const auto& a, const auto& b) { return a.first == b.first; }),
               keys.end());
  }
  std::vector<std::uint32_t> out;
  for (const auto& k : keys) out.push_back(k.second);
  if (tag.info().descending) std::reverse(out.begin(), out.end());
  return out;
}

}  // namespace voltrell::engine::cdx::testing
