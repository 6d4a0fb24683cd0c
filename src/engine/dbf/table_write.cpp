// Table: record writes. Each write takes the record lock (appends also the header lock) in
// shared use, re-reads what another user may have changed, validates every value before
// writing anything, and puts the old bytes back when a write fails. The index follows each
// record write at once (an append's under the header lock); when it cannot follow, the
// record and the index are put back as they were. Changed memos are written to fresh blocks
// before the record that points at them, so the record always points at whole memos. An
// append writes its memos, then the record with the end-of-file marker and the count (in
// exclusive use the count is kept in memory until the close), then every tag in one batch. A write
// that changes keys runs as one IndexChange, so that a writer killed part-way leaves the index's
// in-flight mark for the next opening to find.

#include <algorithm>
#include <optional>
#include <utility>

#include "engine/dbf/dbf_format.h"
#include "engine/dbf/record_undo.h"
#include "engine/dbf/table_impl.h"
#include "engine/error.h"
#include "engine/fpt/memo_format.h"
#include "engine/io/byte_order.h"
#include "engine/io/file_util.h"
#include "engine/io/lock_retry.h"

namespace voltrell::engine {
namespace {

std::uint64_t autoNextOffset(std::size_t field) {
  return dbf::kHeaderSize + dbf::kDescriptorSize * field + dbf::kFieldAutoNext;
}

void writeAutoNext(File& table, std::size_t field, std::uint32_t next) {
  std::uint8_t counter[4];
  io::putLe(counter, 0, 4, next);
  io::writeBytes(table, autoNextOffset(field), counter);
}

std::uint32_t memoBlockType(const Field& field) {
  switch (field.type) {
    case FieldType::General:
      return fpt::kTypeObject;
    case FieldType::Picture:
      return fpt::kTypePicture;
    default:
      return fpt::kTypeText;
  }
}

}  // namespace

IndexChange::~IndexChange() {
  if (!index_) return;
  try {
    index_->endChange(false);
  } catch (const EngineError&) {
    // The failure that undid the change is the one to report.
  }
}

void IndexChange::commit() {
  if (TableIndex* index = std::exchange(index_, nullptr)) index->endChange(true);
}

void Table::Impl::requireWritable(const char* what) const {
  if (readOnly)
    throw EngineError(ErrorKind::InvalidArgument, ErrorNumber::ReadOnly,
                      std::string(what) + ": the table is open read-only", path.string());
  if (batch)
    throw EngineError(ErrorKind::InvalidArgument, ErrorNumber::Unsupported,
                      std::string(what) + " is not possible while an append batch is open",
                      path.string());
}

void Table::Impl::writeDateAndCount(Date date, std::uint32_t count) {
  std::uint8_t head[dbf::kHeaderSize] = {};
  header.putDateAndCount(head, date, count);
  io::writeBytes(*dbf, dbf::kOffYear, std::span(head + dbf::kOffYear, 7));
}

void Table::Impl::holdCountInMemory() {
  if (countInMemory) return;
  io::writeBytes(*dbf, dbf::kOffPendingMark, dbf::kPendingMark);
  countInMemory = true;
}

void Table::Impl::writeHeldCount() {
  if (!countInMemory) return;
  std::uint8_t head[dbf::kHeaderSize];
  io::readExactly(*dbf, 0, head, path, "the table header");
  header.putDateAndCount(head, headerDateOnDisk, header.recordCount);
  std::fill_n(head + dbf::kOffPendingMark, sizeof dbf::kPendingMark, 0);
  const std::size_t end = dbf::kOffPendingMark + sizeof dbf::kPendingMark;
  io::writeBytes(*dbf, dbf::kOffYear, std::span(head + dbf::kOffYear, end - dbf::kOffYear));
  countInMemory = false;
}

void Table::Impl::writeHeld() {
  if (mode != OpenMode::Exclusive || readOnly) return;
  writeHeldCount();
  if (memo) memo->flush();
  if (index) index->writeDeferred();
}

void Table::Impl::writeRecordsAtEnd(std::uint32_t first, std::vector<std::uint8_t>& records) {
  // The marker goes on the end of the caller's records for the one write and comes off again.
  records.push_back(dbf::kEndOfFile);
  try {
    io::writeBytes(*dbf, recordOffset(first), records);
  } catch (const EngineError&) {
    records.pop_back();
    throw;
  }
  records.pop_back();
}

void Table::Impl::requireExclusive(const char* what) const {
  requireWritable(what);
  if (mode != OpenMode::Exclusive)
    throw EngineError(ErrorKind::Locked, ErrorNumber::FileInUse,
                      std::string(what) + " needs exclusive use of the table", path.string());
}

void Table::Impl::requireCurrent() const {
  if (eof)
    throw EngineError(ErrorKind::InvalidArgument, ErrorNumber::RecordOutOfRange,
                      "No current record (end of file)", path.string());
}

void Table::Impl::writeHeaderByte(std::size_t offset, std::uint8_t value) {
  io::writeBytes(*dbf, offset, std::span(&value, 1));
}

void Table::Impl::touchHeaderDate() {
  const Date today = engineToday();
  if (today == headerDateOnDisk || today.isEmpty()) return;
  std::uint8_t bytes[dbf::kHeaderSize] = {};
  header.putDateAndCount(bytes, today, 0);
  io::writeBytes(*dbf, dbf::kOffYear, std::span(bytes + dbf::kOffYear, 3));
  headerDateOnDisk = today;
}

void Table::Impl::writeRecord(std::uint32_t n, const std::vector<std::uint8_t>& bytes,
                              const std::vector<std::uint8_t>& before, IndexChange& change) {
  std::optional<dbf::RecordUndo> undoing;
  if (dbf::changeCrossesPage(recordOffset(n), before, bytes)) {
    if (!undo) undo = dbf::openUndoFile(*fs, path);
    undoing.emplace(*undo, n, before, shared(), path);
  }
  try {
    io::writeBytes(*dbf, recordOffset(n), bytes);
    if (undoing) undoing->done();
    if (change.active()) {
      index->recordReplaced(n, view(before), view(bytes));
      change.commit();
    }
  } catch (const EngineError&) {
    try {
      io::writeBytes(*dbf, recordOffset(n), before);
    } catch (const EngineError&) {
      // The original failure is the one to report.
    }
    throw;
  }
}

void Table::Impl::encodeValues(const FieldValues& values, std::vector<std::uint8_t>& bytes,
                               MemoWrites& memos) const {
  memos.clear();
  std::size_t next = 0;
  for (const auto& [name, value] : values) {
    const Field& f = fieldNamed(name, next);
    next = static_cast<std::size_t>(&f - header.fields.data()) + 1;
    if (f.type == FieldType::NullFlags)
      throw EngineError(ErrorKind::InvalidArgument, ErrorNumber::InvalidValue,
                        "The _NullFlags field cannot be written", path.string());
    if (!f.isMemoLike()) {
      codec->encode(f, value, bytes);
      continue;
    }
    if (!std::holds_alternative<std::string>(value) && !std::holds_alternative<Null>(value))
      throw EngineError(ErrorKind::InvalidArgument, ErrorNumber::InvalidValue,
                        "Value does not fit field " + f.name, "expected text");
    if (std::holds_alternative<Null>(value)) codec->setNull(f, true, bytes);
    if (!memo) io::throwCorrupt(ErrorNumber::MemoCorrupt, path, "Memo field without a memo file");
    memos.emplace_back(&f, &value);
  }
}

void Table::Impl::storeMemos(const MemoWrites& memos, const std::vector<std::uint8_t>& before,
                             std::vector<std::uint8_t>& after) {
  for (auto [f, value] : memos) {
    const std::string* data = std::get_if<std::string>(value);
    std::uint32_t block = memo->store(data ? *data : std::string(), memoBlockType(*f),
                                      codec->memoPointer(*f, before));
    codec->setMemoPointer(*f, block, after);
    if (data) codec->setNull(*f, false, after);
  }
}

void Table::Impl::changeRecord(const FieldValues& values,
                               std::optional<std::uint8_t> deletionFlag) {
  requireWritable("Changing a record");
  requireCurrent();
  const std::uint32_t n = recno;
  io::ScopedLock lock(*dbf, recordLockOffset(n), shared(), path, "Record " + std::to_string(n));
  const std::vector<std::uint8_t> before = shared() ? readRecord(n) : current();
  std::vector<std::uint8_t> after = before;
  if (deletionFlag) after[0] = *deletionFlag;
  encodeValues(values, after, memoWrites);

  // Keys come from other fields than memos: what they are is known before the memos are stored.
  IndexChange change(index && index->keysDiffer(view(before), view(after)) ? index.get() : nullptr);
  // Changed memos go to fresh blocks before the record points at them: whatever fails or
  // stops between the two, the record holds its old fields with its old memos or the new
  // ones with the new.
  storeMemos(memoWrites, before, after);
  writeRecord(n, after, before, change);
  recordWritten(n, after);
  touchHeaderDate();
  load(n, std::move(after));
}

void Table::Impl::takeAutoIncrements(const FieldValues& values, std::vector<std::uint8_t>& bytes,
                                     std::vector<AutoCounter>& taken) {
  if (!countsUp) return;
  for (std::size_t i = 0; i < header.fields.size(); ++i) {
    Field& f = header.fields[i];
    if (!f.isAutoIncrement() || f.type != FieldType::Integer) continue;
    // In shared use another user may have moved the counter on; an append batch keeps its
    // counters in memory until the commit writes them.
    std::uint32_t next = f.autoNext;
    if (!batch) {
      std::uint8_t counter[4];
      io::readExactly(*dbf, autoNextOffset(i), counter, path, "a field descriptor");
      next = io::getLe(counter, 0, 4);
    }
    // A value given for the field wins over the counter, which moves on all the same.
    const bool given = std::any_of(values.begin(), values.end(),
                                   [&](const auto& v) { return &fieldNamed(v.first) == &f; });
    if (!given) codec->encode(f, static_cast<std::int64_t>(static_cast<std::int32_t>(next)), bytes);
    taken.push_back({i, next});  // before the write: a short write is put back too
    if (!batch) writeAutoNext(*dbf, i, next + f.autoStep);
    f.autoNext = next + f.autoStep;
  }
}

void Table::Impl::restoreCounters(const std::vector<AutoCounter>& taken) {
  for (auto [i, next] : taken) header.fields[i].autoNext = next;
  for (auto [i, next] : taken) writeAutoNext(*dbf, i, next);
}

void Table::Impl::writeCounters(const std::vector<AutoCounter>& taken) {
  for (auto [i, next] : taken) writeAutoNext(*dbf, i, header.fields[i].autoNext);
}

void Table::Impl::undoAppend(std::uint32_t count, const std::vector<AutoCounter>& taken) {
  try {
    restoreCounters(taken);
    // The table ended after record `count`: whatever lay beyond was no record of it.
    const std::uint64_t end = recordOffset(count + 1);
    dbf->truncate(end);
    io::writeBytes(*dbf, end, std::span(&dbf::kEndOfFile, 1));
    writeDateAndCount(headerDateOnDisk, count);
  } catch (const EngineError&) {
    // The original failure is the one to report.
  }
}

void Table::Impl::requireRoomFor(std::uint32_t n) const {
  const std::uint64_t end = recordOffset(n) + header.recordLength;
  if (n == 0 || end >= dbf::kLegacyLockBase * 2 - n - 2)
    throw EngineError(ErrorKind::InvalidArgument, ErrorNumber::WriteFailed,
                      "The table has reached its largest size", path.string());
}

void Table::Impl::append(const FieldValues& values) {
  if (batch) return appendToBatch(values);
  requireWritable("Appending a record");
  std::vector<std::uint8_t> bytes = std::exchange(spareRecord, {});
  bytes.reserve(blank.size() + 1);  // room for the end-of-file marker of the write
  bytes.assign(blank.begin(), blank.end());
  // Every value is checked before anything is locked or written.
  encodeValues(values, bytes, memoWrites);
  std::uint32_t n = 0;
  std::optional<io::ScopedLock> recordLock;
  {
    io::ScopedLock headerLock(*dbf, headerLockOffset(), shared() && appendLocksHeld == 0, path,
                              "The table header");
    // Under an AppendLock whose holder appended last, nobody else can have appended since.
    const std::uint32_t count = countHeld ? header.recordCount : refreshCount();
    n = count + 1;
    requireRoomFor(n);
    if (shared())
      recordLock.emplace(*dbf, recordLockOffset(n), true, path, "Record " + std::to_string(n));

    // Memos first, so that the record never points at blocks not yet written; the record
    // and its end-of-file marker in one write, then the count: in shared use the header is
    // right after every append, in exclusive use the count stays in memory under the header's
    // mark. Autoincrement values come from the descriptors on disk.
    std::vector<AutoCounter> taken;
    bool tableTouched = false;
    const Date today = engineToday();
    IndexChange change(index.get());
    try {
      storeMemos(memoWrites, blank, bytes);
      tableTouched = true;
      takeAutoIncrements(values, bytes, taken);
      if (!shared()) holdCountInMemory();
      writeRecordsAtEnd(n, bytes);
      if (shared()) writeDateAndCount(today.isEmpty() ? headerDateOnDisk : today, n);
      if (index) index->recordAppended(n, view(bytes));
      change.commit();
    } catch (const EngineError&) {
      countHeld = false;
      if (tableTouched) undoAppend(count, taken);
      throw;
    }
    if (!today.isEmpty()) headerDateOnDisk = today;
    header.recordCount = n;
    countHeld = shared() && appendLocksHeld > 0;
    sizeSeen = std::max(sizeSeen, recordOffset(n) + header.recordLength + 1);
  }
  recordWritten(n, bytes);
  load(n, std::move(bytes));
  spareRecord = std::move(bytes);  // the previous record's storage, for the next append
}

void Table::append(const std::vector<std::pair<std::string, Value>>& values) {
  impl_->append(values);
}
void Table::appendBlank() { impl_->append({}); }

void Table::replace(std::string_view field, const Value& value) {
  impl_->changeRecord({{std::string(field), value}}, std::nullopt);
}

void Table::replace(const std::vector<std::pair<std::string, Value>>& values) {
  impl_->changeRecord(values, std::nullopt);
}

AppendLock::AppendLock(Table& table) : table_(table) {
  Table::Impl& impl = *table_.impl_;
  if (impl.shared() && impl.appendLocksHeld == 0)
    io::acquireLock(*impl.dbf, impl.headerLockOffset(), 1, LockType::Exclusive, impl.path,
                    "The table header");
  ++impl.appendLocksHeld;
}

AppendLock::~AppendLock() {
  Table::Impl& impl = *table_.impl_;
  if (--impl.appendLocksHeld > 0 || !impl.shared()) return;
  impl.countHeld = false;
  try {
    impl.dbf->unlock(impl.headerLockOffset(), 1);
  } catch (const EngineError&) {
    // The lock dies with the descriptor at the latest; nothing better to do in a destructor.
  }
}

void Table::deleteRecord() { impl_->changeRecord({}, dbf::kDeleted); }
void Table::recall() { impl_->changeRecord({}, dbf::kLive); }

}  // namespace voltrell::engine
