// TagWalk: a table's order a block at a time, over the index's leaf walk (tag order) or runs
// of record numbers (record order), leaving out hidden records.

#include "engine/tag_walk.h"

#include <algorithm>
#include <functional>

#include "engine/dbf/dbf_format.h"
#include "engine/dbf/table_impl.h"
#include "engine/error.h"

namespace voltrell::engine {

namespace {
// Blocks in tag order gather leaves up to these many bytes. A walk that reads records counts
// keys, record numbers, the bytes read of each record and their sort order: the records of one
// large block lie close enough in the file to come in long reads instead of one call each. A
// walk of keys alone gathers leaves so that the index is checked for other users' changes once
// a block rather than once a leaf, in a block that stays in the processor's cache.
constexpr std::size_t kRecordBlockBytes = 4 << 20;
constexpr std::size_t kKeyBlockBytes = 256 << 10;
}  // namespace

struct TagWalk::State {
  State(Table::Impl& t, bool f) : table(t), forward(f), generation(t.layoutGeneration) {}
  Table::Impl& table;
  bool forward;
  std::uint64_t generation;   // the table's layout and index the walk began with
  TagOrder* order = nullptr;  // null: record order
  std::unique_ptr<TagLeafWalk> leaves;
  std::size_t keyLength = 0;
  std::vector<int> keyOffsets;  // where the key holds each field as stored, or -1
  // Record order: the record the next block starts at (0: the end of the table in the walk's
  // direction), and whether the walk is over.
  std::uint32_t nextRecno = 0;
  bool over = false;
  // The block.
  std::string keys;
  std::vector<std::uint32_t> recnos;
  std::vector<std::uint8_t> records;
  bool recordsRead = false;
  // readOnly(): the stretch of each record that holds the fields asked for (length 0: none),
  // and the block's stretches.
  std::size_t stretchBegin = 0;
  std::size_t stretchLength = 0;
  bool stretchInKey = false;  // the key holds every field asked for: no record is read
  // The block's stretches, from `stretchFrom` (0 while deleted records are hidden, so that each
  // stretch holds its record's deletion flag) to the end of the stretch asked for.
  std::vector<std::uint8_t> stretches;
  std::size_t stretchFrom = 0;
  bool stretchesRead = false;
  std::size_t stretchWidth() const { return stretchBegin + stretchLength - stretchFrom; }
  // Where a block's stretches begin when read now.
  std::size_t stretchStart() const { return engineSettings().hideDeleted ? 0 : stretchBegin; }

  // Throws once the table was rewritten since the walk began.
  void requireSameTable() const;
  // The place of `field` in the table's fields; throws when it is not one of them.
  std::size_t placeOf(const Field& field) const;
  // How many entries a block in tag order gathers from its leaves, at most `most`.
  std::size_t blockEntries(std::size_t most) const;
  bool nextEntries(std::size_t most);
  bool nextRecords(std::size_t most);
  void readRecords();
  void readStretches();
  void leaveOutHidden();
};

TagWalk::TagWalk(Table& table, std::string_view tag, bool forward)
    : state_(std::make_unique<State>(*table.impl_, forward)) {
  State& s = *state_;
  if (tag.empty()) return;
  if (!s.table.index)
    throw EngineError(ErrorKind::NotFound, ErrorNumber::TagNotFound,
                      "Tag not found: " + std::string(tag), s.table.path.string());
  s.order = &s.table.index->tag(tag);
  s.leaves = s.order->walk(forward);
  s.keyLength = static_cast<std::size_t>(s.order->info().keyLength);
  for (const Field& field : s.table.header.fields) {
    const auto offset = s.order->keyOffsetOf(field);
    s.keyOffsets.push_back(offset ? static_cast<int>(*offset) : -1);
  }
}

TagWalk::~TagWalk() = default;

void TagWalk::State::requireSameTable() const {
  if (table.layoutGeneration != generation)
    throw EngineError(ErrorKind::InvalidArgument, ErrorNumber::TagNotFound,
                      "The walk of the table ended: the table was rewritten since it began",
                      table.path.string());
}

void TagWalk::fromEnd() {
  State& s = *state_;
  s.requireSameTable();
  s.over = false;
  s.nextRecno = 0;
  if (s.leaves) s.leaves->fromEnd();
}

void TagWalk::fromKey(std::string_view key) {
  State& s = *state_;
  s.requireSameTable();
  if (!s.leaves)
    throw EngineError(ErrorKind::InvalidArgument, ErrorNumber::TagNotFound,
                      "A walk from a key needs an index order", s.table.path.string());
  s.leaves->fromKey(key);
}

void TagWalk::fromRecord(std::uint32_t recno) {
  State& s = *state_;
  s.requireSameTable();
  const std::uint32_t count = s.table.refreshCount();
  if (recno < 1 || recno > count)
    throw EngineError(
        ErrorKind::InvalidArgument, ErrorNumber::RecordOutOfRange,
        "Record is out of range: " + std::to_string(recno) + " of " + std::to_string(count),
        s.table.path.string());
  s.over = false;
  s.nextRecno = recno;
  if (s.leaves) {
    const std::vector<std::uint8_t> bytes = s.table.readRecord(recno);
    s.leaves->fromRecord(recno, s.table.view(bytes));
  }
}

std::size_t TagWalk::State::blockEntries(std::size_t most) const {
  const bool hiding = engineSettings().hideDeleted;
  const std::size_t keyBytes = keyLength + sizeof(std::uint32_t);
  if (stretchInKey && !hiding)
    return std::min(most, std::max<std::size_t>(1, kKeyBlockBytes / keyBytes));
  const std::size_t read = stretchLength == 0 ? table.header.recordLength
                                              : stretchBegin + stretchLength - stretchStart();
  const std::size_t perEntry = keyBytes + sizeof(std::size_t) + read;
  return std::min(most, std::max<std::size_t>(1, kRecordBlockBytes / perEntry));
}

bool TagWalk::State::nextEntries(std::size_t most) {
  if (!leaves->next(keys, recnos, blockEntries(most), true)) return false;
  // A record the index names past the known end makes the header be read again; one still
  // past it is read (and reported when the file lacks it) at once.
  const std::uint32_t top = *std::max_element(recnos.begin(), recnos.end());
  if (top > table.header.recordCount && top > table.refreshCount()) table.readRecord(top);
  return true;
}

bool TagWalk::State::nextRecords(std::size_t most) {
  keys.clear();
  recnos.clear();
  if (over || most == 0) return false;
  const std::uint32_t count = table.refreshCount();
  std::uint32_t n = nextRecno != 0 ? nextRecno : forward ? 1 : count;
  if (n < 1 || n > count) {
    over = true;
    return false;
  }
  const auto run = static_cast<std::uint32_t>(std::min<std::size_t>(
      most, std::max<std::size_t>(1, kReadAheadBytes / table.header.recordLength)));
  const std::uint32_t last = forward ? std::min(count, n + run - 1) : n - std::min(n - 1, run - 1);
  for (;; n = forward ? n + 1 : n - 1) {
    recnos.push_back(n);
    if (n == last) break;
  }
  over = forward ? last == count : last == 1;
  nextRecno = forward ? last + 1 : last - 1;
  return true;
}

void TagWalk::State::readRecords() {
  table.readRecordsOf(recnos, records, 0, table.header.recordLength);
  recordsRead = true;
}

void TagWalk::State::readStretches() {
  stretchFrom = stretchStart();
  table.readRecordsOf(recnos, stretches, stretchFrom, stretchWidth());
  stretchesRead = true;
}

void TagWalk::State::leaveOutHidden() {
  if (!engineSettings().hideDeleted) return;
  // The deletion flags come from the stretches asked for, which then begin at the flag, or
  // else from whole records.
  if (!recordsRead && !stretchesRead) stretchLength > 0 ? readStretches() : readRecords();
  const std::size_t length = recordsRead ? table.header.recordLength : 0;
  const std::size_t width = stretchesRead ? stretchWidth() : 0;
  const std::uint8_t* flags = recordsRead ? records.data() : stretches.data();
  const std::size_t step = recordsRead ? length : width;
  std::size_t kept = 0;
  // Entry i's `size` bytes of `bytes` move to the place of entry `kept`.
  const auto keep = [&](auto& bytes, std::size_t size, std::size_t i) {
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(i * size), size,
                bytes.begin() + static_cast<std::ptrdiff_t>(kept * size));
  };
  for (std::size_t i = 0; i < recnos.size(); ++i) {
    if (flags[i * step] == dbf::kDeleted) continue;
    if (kept != i) {
      recnos[kept] = recnos[i];
      keep(keys, keyLength, i);
      keep(records, length, i);
      keep(stretches, width, i);
    }
    ++kept;
  }
  recnos.resize(kept);
  keys.resize(kept * keyLength);
  records.resize(kept * length);
  stretches.resize(kept * width);
}

bool TagWalk::next(std::size_t most) {
  State& s = *state_;
  s.requireSameTable();
  do {
    s.recordsRead = false;
    s.stretchesRead = false;
    if (!(s.leaves ? s.nextEntries(most) : s.nextRecords(most))) {
      s.recnos.clear();
      s.keys.clear();
      return false;
    }
    s.leaveOutHidden();
  } while (s.recnos.empty());
  return true;
}

std::size_t TagWalk::size() const { return state_->recnos.size(); }

std::string_view TagWalk::key(std::size_t i) const {
  return std::string_view(state_->keys).substr(i * state_->keyLength, state_->keyLength);
}

std::uint32_t TagWalk::recno(std::size_t i) const { return state_->recnos.at(i); }

std::span<const std::uint32_t> TagWalk::recnos() const { return state_->recnos; }

RecordView TagWalk::record(std::size_t i) {
  State& s = *state_;
  s.requireSameTable();
  if (i >= s.recnos.size()) throw std::out_of_range("TagWalk::record: no such entry");
  if (!s.recordsRead) s.readRecords();
  const std::size_t length = s.table.header.recordLength;
  return {&s.table.header.fields, std::span(s.records).subspan(i * length, length)};
}

std::size_t TagWalk::State::placeOf(const Field& field) const {
  const auto& fields = table.header.fields;
  const std::less<const Field*> before;
  if (before(&field, fields.data()) || !before(&field, fields.data() + fields.size()))
    throw EngineError(ErrorKind::InvalidArgument, ErrorNumber::FieldNotFound,
                      "Field " + field.name + " is not a field of this table", table.path.string());
  return static_cast<std::size_t>(&field - fields.data());
}

void TagWalk::readOnly(std::initializer_list<const Field*> fields) {
  State& s = *state_;
  s.requireSameTable();
  std::size_t begin = s.table.header.recordLength;
  std::size_t end = 0;
  for (const Field* field : fields) {
    s.placeOf(*field);
    begin = std::min<std::size_t>(begin, field->offset);
    end = std::max<std::size_t>(end, field->offset + static_cast<std::size_t>(field->length));
  }
  s.stretchBegin = fields.size() == 0 ? 0 : begin;
  s.stretchLength = fields.size() == 0 ? 0 : end - begin;
  s.stretchInKey = fields.size() > 0 && std::ranges::all_of(fields, [&](const Field* field) {
                     return !s.keyOffsets.empty() && s.keyOffsets[s.placeOf(*field)] >= 0;
                   });
  s.stretchesRead = false;
}

std::span<const std::uint8_t> TagWalk::stored(std::size_t i, const Field& field) {
  State& s = *state_;
  s.requireSameTable();
  const std::size_t at = s.placeOf(field);
  const auto length = static_cast<std::size_t>(field.length);
  if (i >= s.recnos.size()) throw std::out_of_range("TagWalk::stored: no such entry");
  if (!s.keyOffsets.empty() && s.keyOffsets[at] >= 0) {
    const auto* key = reinterpret_cast<const std::uint8_t*>(s.keys.data());
    return {key + i * s.keyLength + static_cast<std::size_t>(s.keyOffsets[at]), length};
  }
  const bool inStretch =
      field.offset >= s.stretchBegin && field.offset + length <= s.stretchBegin + s.stretchLength;
  if (!s.recordsRead && inStretch) {
    if (!s.stretchesRead) s.readStretches();
    return std::span(s.stretches)
        .subspan(i * s.stretchWidth() + (field.offset - s.stretchFrom), length);
  }
  return record(i).bytes.subspan(field.offset, length);
}

}  // namespace voltrell::engine
