// Table: record writes. Each write takes the record lock (appends also the header lock) in
// shared use, re-reads what another user may have changed, validates every value before
// writing anything, and puts the old bytes back when a write fails. The index follows each
// record write at once (an append's under the header lock); when it cannot follow, the
// record, its memos and the index are put back as they were.

#include "engine/dbf/dbf_format.h"
#include "engine/dbf/table_impl.h"
#include "engine/error.h"
#include "engine/fpt/memo_format.h"
#include "engine/io/byte_order.h"
#include "engine/io/file_util.h"
#include "engine/io/lock_retry.h"

namespace voltrell::engine {
namespace {

std::uint32_t memoBlockType(const Field& field) {
  switch (field.type) {
    case FieldType::General: return fpt::kTypeObject;
    case FieldType::Picture: return fpt::kTypePicture;
    default: return fpt::kTypeText;
  }
}

}  // namespace

void Table::Impl::requireWritable(const char* what) const {
  if (readOnly)
    throw EngineError(ErrorKind::InvalidArgument, ErrorNumber::ReadOnly,
                      std::string(what) + ": the table is open read-only", path.string());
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
  dbf::TableHeader::putDateAndCount(bytes, today, 0);
  io::writeBytes(*dbf, dbf::kOffYear, std::span(bytes + dbf::kOffYear, 3));
  headerDateOnDisk = today;
}

void Table::Impl::writeRecord(std::uint32_t n, const std::vector<std::uint8_t>& bytes,
                              const std::vector<std::uint8_t>& before) {
  try {
    io::writeBytes(*dbf, recordOffset(n), bytes);
    if (index) index->recordReplaced(n, view(before), view(bytes));
  } catch (const EngineError&) {
    try {
      io::writeBytes(*dbf, recordOffset(n), before);
    } catch (const EngineError&) {
      // The original failure is the one to report.
    }
    throw;
  }
}

void Table::Impl::changeRecord(const std::vector<std::pair<std::string, Value>>& values,
                               std::optional<std::uint8_t> deletionFlag) {
  requireWritable("Changing a record");
  requireCurrent();
  const std::uint32_t n = recno;
  io::ScopedLock lock(*dbf, recordLockOffset(n), shared(), path, "Record " + std::to_string(n));
  const std::vector<std::uint8_t> before = shared() ? readRecord(n) : record;
  std::vector<std::uint8_t> after = before;
  if (deletionFlag) after[0] = *deletionFlag;

  std::vector<std::pair<const Field*, const Value*>> memos;
  for (const auto& [name, value] : values) {
    const Field& f = fieldNamed(name);
    if (f.type == FieldType::NullFlags)
      throw EngineError(ErrorKind::InvalidArgument, ErrorNumber::InvalidValue,
                        "The _NullFlags field cannot be written", path.string());
    if (!f.isMemoLike()) {
      codec->encode(f, value, after);
      continue;
    }
    if (!std::holds_alternative<std::string>(value) && !std::holds_alternative<Null>(value))
      throw EngineError(ErrorKind::InvalidArgument, ErrorNumber::InvalidValue,
                        "Value does not fit field " + f.name, "expected text");
    if (std::holds_alternative<Null>(value)) codec->setNull(f, true, after);
    if (!memo) io::throwCorrupt(ErrorNumber::MemoCorrupt, path, "Memo field without a memo file");
    memos.emplace_back(&f, &value);
  }

  std::vector<fpt::MemoUndo> undos;
  auto undoMemos = [&] {
    for (auto it = undos.rbegin(); it != undos.rend(); ++it) {
      try {
        memo->restore(*it);
      } catch (const EngineError&) {
        // Keep going: the first failure is reported.
      }
    }
  };
  try {
    for (auto [f, value] : memos) {
      const std::string* data = std::get_if<std::string>(value);
      undos.emplace_back();
      std::uint32_t block = memo->store(data ? *data : std::string(), memoBlockType(*f),
                                        codec->memoPointer(*f, before), undos.back());
      codec->setMemoPointer(*f, block, after);
      if (data) codec->setNull(*f, false, after);
    }
    writeRecord(n, after, before);
    recordWritten(n, after);
  } catch (const EngineError&) {
    undoMemos();
    throw;
  }
  touchHeaderDate();
  load(n, std::move(after));
}

void Table::appendBlank() {
  Impl& t = *impl_;
  t.requireWritable("Appending a record");
  std::vector<std::uint8_t> bytes = t.blank;
  std::uint32_t n = 0;
  std::optional<io::ScopedLock> recordLock;
  {
    io::ScopedLock headerLock(*t.dbf, t.headerLockOffset(), t.shared(), t.path, "The table header");
    const std::uint32_t count = t.refreshCount();
    n = count + 1;
    const std::uint64_t end = t.recordOffset(n) + t.header.recordLength;
    if (n == 0 || end >= dbf::kLegacyLockBase * 2 - n - 2)
      throw EngineError(ErrorKind::InvalidArgument, ErrorNumber::WriteFailed,
                        "The table has reached its largest size", t.path.string());
    recordLock.emplace(*t.dbf, t.recordLockOffset(n), t.shared(), t.path, "Record " + std::to_string(n));

    // Autoincrement values come from the descriptors on disk, bumped under the header lock.
    std::vector<std::pair<std::size_t, std::uint32_t>> oldCounters;
    for (std::size_t i = 0; i < t.header.fields.size(); ++i) {
      Field& f = t.header.fields[i];
      if (!f.isAutoIncrement() || f.type != FieldType::Integer) continue;
      const std::uint64_t at = dbf::kHeaderSize + dbf::kDescriptorSize * i + dbf::kFieldAutoNext;
      std::uint8_t counter[4];
      io::readExactly(*t.dbf, at, counter, t.path, "a field descriptor");
      const std::uint32_t next = io::getLe(counter, 0, 4);
      t.codec->encode(f, static_cast<std::int64_t>(static_cast<std::int32_t>(next)), bytes);
      oldCounters.emplace_back(at, next);
      io::putLe(counter, 0, 4, next + f.autoStep);
      io::writeBytes(*t.dbf, at, counter);
      f.autoNext = next + f.autoStep;
    }

    std::vector<std::uint8_t> tail = bytes;
    tail.push_back(dbf::kEndOfFile);
    std::uint8_t head[dbf::kHeaderSize] = {};
    const Date today = engineToday();
    dbf::TableHeader::putDateAndCount(head, today.isEmpty() ? t.headerDateOnDisk : today, n);
    try {
      io::writeBytes(*t.dbf, t.recordOffset(n), tail);
      io::writeBytes(*t.dbf, dbf::kOffYear, std::span(head + dbf::kOffYear, 7));
      if (t.index) t.index->recordAppended(n, t.view(bytes));
    } catch (const EngineError&) {
      try {
        for (auto [at, next] : oldCounters) {
          std::uint8_t counter[4];
          io::putLe(counter, 0, 4, next);
          io::writeBytes(*t.dbf, at, counter);
        }
        // The table ended at record n: whatever lay there was no record of it.
        t.dbf->truncate(t.recordOffset(n));
        io::writeBytes(*t.dbf, t.recordOffset(n), std::span(&dbf::kEndOfFile, 1));
        dbf::TableHeader::putDateAndCount(head, t.headerDateOnDisk, count);
        io::writeBytes(*t.dbf, dbf::kOffYear, std::span(head + dbf::kOffYear, 7));
      } catch (const EngineError&) {
        // The original failure is the one to report.
      }
      throw;
    }
    if (!today.isEmpty()) t.headerDateOnDisk = today;
    t.header.recordCount = n;
  }
  t.load(n, std::move(bytes));
}

void Table::replace(std::string_view field, const Value& value) {
  impl_->changeRecord({{std::string(field), value}}, std::nullopt);
}

void Table::replace(const std::vector<std::pair<std::string, Value>>& values) {
  impl_->changeRecord(values, std::nullopt);
}

void Table::deleteRecord() { impl_->changeRecord({}, dbf::kDeleted); }
void Table::recall() { impl_->changeRecord({}, dbf::kLive); }

}  // namespace voltrell::engine
