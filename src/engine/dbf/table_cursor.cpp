// Table: record count, record reads, and the cursor in record order or in a tag's order,
// skipping deleted records when they are hidden.

#include <algorithm>
#include <chrono>
#include <utility>

#include "engine/dbf/dbf_format.h"
#include "engine/dbf/table_files.h"
#include "engine/dbf/table_impl.h"
#include "engine/error.h"
#include "engine/io/byte_order.h"
#include "engine/io/coarse_clock.h"
#include "engine/io/file_util.h"
#include "engine/text_case.h"

namespace voltrell::engine {

std::uint32_t Table::Impl::refreshCount() {
  if (mode == OpenMode::Exclusive) return header.recordCount;
  std::uint8_t bytes[4];
  io::readExactly(*dbf, dbf::kOffCount, bytes, path, "the table header");
  const std::uint64_t stored = io::getLe(bytes, 0, 4);
  auto fits = [&] {
    return sizeSeen > header.headerLength ? (sizeSeen - header.headerLength) / header.recordLength
                                          : 0;
  };
  if (fits() < stored) sizeSeen = dbf->size();  // a count no larger than the file is trusted
  header.recordCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(stored, fits()));
  return header.recordCount;
}

std::uint64_t Table::Impl::recordLockOffset(std::uint32_t n) const {
  if (header.foxFamily() || index) return dbf::kHeaderLock - n;
  return dbf::kLegacyLockBase + recordOffset(n);
}

std::uint64_t Table::Impl::headerLockOffset() const {
  return header.foxFamily() || index ? dbf::kHeaderLock : dbf::kLegacyLockBase;
}

void Table::Impl::readRecords(std::uint32_t first, std::span<std::uint8_t> out) const {
  if (batch) {
    // Records of an open append batch come from memory.
    const std::uint32_t pendingFirst = batch->countBefore + 1;
    const std::size_t fromFile =
        first < pendingFirst ? std::min<std::size_t>(out.size(), std::size_t{pendingFirst - first} *
                                                                     header.recordLength)
                             : 0;
    const std::size_t at =
        (std::size_t{first} + fromFile / header.recordLength - pendingFirst) * header.recordLength;
    if (fromFile < out.size() && at + (out.size() - fromFile) <= batch->records.size()) {
      std::copy_n(batch->records.begin() + static_cast<std::ptrdiff_t>(at), out.size() - fromFile,
                  out.begin() + static_cast<std::ptrdiff_t>(fromFile));
      out = out.first(fromFile);
      if (out.empty()) return;
    }
  }
  if (dbf->readAt(recordOffset(first), std::as_writable_bytes(out)) == out.size()) return;
  io::readExactly(*dbf, recordOffset(first), out, path,
                  "record " + std::to_string(first));  // reports it
}

std::vector<std::uint8_t> Table::Impl::readRecord(std::uint32_t n) const {
  std::vector<std::uint8_t> bytes(header.recordLength);
  readRecords(n, bytes);
  return bytes;
}

void Table::Impl::cachedRecord(std::uint32_t n, std::vector<std::uint8_t>& out) {
  using Clock = io::CoarseClock;
  const std::uint32_t previous = std::exchange(ahead.lastAsked, n);
  const bool held = n >= ahead.first && n < ahead.first + ahead.count;
  if (!held ||
      (mode != OpenMode::Exclusive && Clock::now() - ahead.readAt >= kSharedReadAheadLife)) {
    // Read ahead only while the cursor moves to a neighbour (record order); a jump (tag
    // order, seek) reads just the record it needs.
    const bool forward = n == previous + 1 || n == 1;
    const bool backward = n + 1 == previous;
    const auto window =
        static_cast<std::uint32_t>(std::max<std::size_t>(1, kReadAheadBytes / header.recordLength));
    const std::uint32_t first = backward ? n - std::min(n - 1, window - 1) : n;
    const std::uint32_t count =
        backward  ? n - first + 1
        : forward ? std::min(header.recordCount - std::min(header.recordCount, n - 1), window)
                  : 1;
    if (count <= 1) {
      out.resize(header.recordLength);
      readRecords(n, out);
      return;
    }
    ahead.bytes.resize(std::size_t{count} * header.recordLength);
    readRecords(first, ahead.bytes);
    ahead.first = first;
    ahead.count = count;
    ahead.readAt = Clock::now();
  }
  auto at = ahead.bytes.begin() +
            static_cast<std::ptrdiff_t>(std::size_t{n - ahead.first} * header.recordLength);
  out.assign(at, at + header.recordLength);
}

void Table::Impl::recordWritten(std::uint32_t n, const std::vector<std::uint8_t>& bytes) {
  if (n >= ahead.first && n < ahead.first + ahead.count)
    std::copy(bytes.begin(), bytes.end(),
              ahead.bytes.begin() +
                  static_cast<std::ptrdiff_t>(std::size_t{n - ahead.first} * header.recordLength));
}

RecordSource Table::Impl::recordSource() {
  return [this](std::uint32_t n, RecordView& out) {
    if (n < 1 || n > header.recordCount) return false;
    cachedRecord(n, sourceRecord);
    out = view(sourceRecord);
    return true;
  };
}

bool Table::Impl::hidden(const std::vector<std::uint8_t>& bytes) const {
  return engineSettings().hideDeleted && bytes[0] == dbf::kDeleted;
}

void Table::Impl::load(std::uint32_t n, std::vector<std::uint8_t>&& bytes) {
  recno = n;
  record.swap(bytes);  // the caller's buffer keeps the old record's storage for reuse
  recordPending = false;
  bof = false;
  eof = false;
}

void Table::Impl::arrive(const Found& found, std::vector<std::uint8_t>& bytes) {
  if (found.read) return load(found.recno, std::move(bytes));
  recno = found.recno;
  recordPending = true;
  bof = false;
  eof = false;
}

void Table::Impl::toEof() {
  recno = header.recordCount + 1;
  record = blank;
  recordPending = false;
  eof = true;
  bof = false;
}

const std::vector<std::uint8_t>& Table::Impl::current() {
  if (recordPending) {
    cachedRecord(recno, record);
    recordPending = false;
  }
  return record;
}

const std::vector<std::uint8_t>& Table::Impl::bytesFor(const Field& field) {
  if (recordPending && order != nullptr) {
    if (keyOffsets.empty()) {
      for (const Field& f : header.fields) {
        const auto offset = order->keyOffsetOf(f);
        keyOffsets.push_back(offset ? static_cast<int>(*offset) : -1);
      }
    }
    const int offset = keyOffsets[static_cast<std::size_t>(&field - header.fields.data())];
    const auto key = offset >= 0 ? order->handedOutKey(recno) : std::nullopt;
    if (key) {
      std::copy_n(key->begin() + offset, field.length, keyRecord.begin() + field.offset);
      return keyRecord;
    }
  }
  return current();
}

// The first visible record from `n` on in tag order. A record the index names past the known
// end makes the header be read again; one still past it is read (and reported) at once.
std::optional<Table::Impl::Found> Table::Impl::visibleInOrder(std::optional<std::uint32_t> n,
                                                              int direction,
                                                              std::vector<std::uint8_t>& bytes) {
  while (n) {
    if (*n > header.recordCount) refreshCount();
    if (!engineSettings().hideDeleted && *n <= header.recordCount) return Found{*n, false};
    cachedRecord(*n, bytes);
    if (!hidden(bytes)) return Found{*n, true};
    auto v = view(bytes);
    n = direction > 0 ? order->after(*n, v) : order->before(*n, v);
  }
  return std::nullopt;
}

// The first visible record from the top (direction 1) or the bottom (-1).
std::optional<Table::Impl::Found> Table::Impl::firstVisible(int direction,
                                                            std::vector<std::uint8_t>& bytes) {
  const std::uint32_t count = refreshCount();
  if (order != nullptr)
    return visibleInOrder(direction > 0 ? order->first() : order->last(), direction, bytes);
  for (std::uint32_t n = direction > 0 ? 1 : count; n >= 1 && n <= count;
       n += static_cast<std::uint32_t>(direction)) {
    cachedRecord(n, bytes);
    if (!hidden(bytes)) return Found{n, true};
  }
  return std::nullopt;
}

// The visible record after (1) or before (-1) the current one. The header is re-read only
// when the known end is reached: other users only ever add records there.
std::optional<Table::Impl::Found> Table::Impl::nextVisible(int direction,
                                                           std::vector<std::uint8_t>& bytes) {
  if (order != nullptr) {
    const RecordFetch currentRecord = [this] { return view(current()); };
    return visibleInOrder(
        direction > 0 ? order->after(recno, currentRecord) : order->before(recno, currentRecord),
        direction, bytes);
  }
  for (std::uint32_t n = recno + static_cast<std::uint32_t>(direction); n >= 1;
       n += static_cast<std::uint32_t>(direction)) {
    if (n > header.recordCount && (direction < 0 || n > refreshCount())) return std::nullopt;
    cachedRecord(n, bytes);
    if (!hidden(bytes)) return Found{n, true};
  }
  return std::nullopt;
}

std::uint32_t Table::recordCount() { return impl_->refreshCount(); }
std::uint32_t Table::recno() const { return impl_->recno; }
bool Table::bof() const { return impl_->bof; }
bool Table::eof() const { return impl_->eof; }
bool Table::deleted() const { return !impl_->eof && impl_->current()[0] == dbf::kDeleted; }

void Table::Impl::goEnd(int direction) {
  auto found = firstVisible(direction, spare);
  if (found) return arrive(*found, spare);
  toEof();
  bof = true;
}

void Table::goTop() { impl_->goEnd(1); }
void Table::goBottom() { impl_->goEnd(-1); }

void Table::go(std::uint32_t recno) {
  const std::uint32_t count = impl_->refreshCount();
  if (recno < 1 || recno > count)
    throw EngineError(
        ErrorKind::InvalidArgument, ErrorNumber::RecordOutOfRange,
        "Record is out of range: " + std::to_string(recno) + " of " + std::to_string(count),
        impl_->path.string());
  impl_->load(recno, impl_->readRecord(recno));
}

void Table::skip(std::int64_t count) {
  Impl& t = *impl_;
  std::vector<std::uint8_t>& bytes = t.spare;
  if (count == 0) {
    if (!t.eof) t.load(t.recno, t.readRecord(t.recno));
    return;
  }
  if (count > 0) {
    if (t.eof) return;
    for (; count > 0; --count) {
      auto found = t.nextVisible(1, bytes);
      if (!found) return t.toEof();
      t.arrive(*found, bytes);
    }
    return;
  }
  if (t.eof) {
    auto last = t.firstVisible(-1, bytes);
    if (!last) {
      t.bof = true;
      return;
    }
    t.arrive(*last, bytes);
    ++count;
  }
  for (; count < 0; ++count) {
    auto found = t.nextVisible(-1, bytes);
    if (!found) {
      t.bof = true;
      return;
    }
    t.arrive(*found, bytes);
  }
}

std::vector<TagInfo> Table::tags() const {
  return impl_->index ? impl_->index->tags() : std::vector<TagInfo>{};
}

void Table::setOrder(std::string_view tag) {
  if (tag.empty()) {
    impl_->useOrder(nullptr);
    return;
  }
  if (!impl_->index)
    throw EngineError(ErrorKind::NotFound, ErrorNumber::TagNotFound,
                      "Tag not found: " + std::string(tag), impl_->path.string());
  impl_->useOrder(&impl_->index->tag(tag));
}

std::string Table::order() const {
  return impl_->order ? impl_->order->info().name : std::string();
}

bool Table::seek(std::string_view key) {
  Impl& t = *impl_;
  if (t.order == nullptr)
    throw EngineError(ErrorKind::InvalidArgument, ErrorNumber::TagNotFound,
                      "Seek needs an index order", t.path.string());
  // The header is re-read only when the index names a record past the known end, or the
  // seek fails and the cursor goes past the end.
  auto n = t.order->seek(key);
  while (n) {
    if (*n > t.header.recordCount) t.refreshCount();
    auto bytes = t.readRecord(*n);
    auto v = t.view(bytes);
    auto found = t.order->keyOf(v);
    if (!found || found->compare(0, key.size(), key) != 0) break;
    if (!t.hidden(bytes)) {
      t.load(*n, std::move(bytes));
      return true;
    }
    n = t.order->after(*n, v);
  }
  t.refreshCount();
  t.toEof();
  return false;
}

bool Table::seek(const Value& key) {
  if (impl_->order == nullptr)
    throw EngineError(ErrorKind::InvalidArgument, ErrorNumber::TagNotFound,
                      "Seek needs an index order", impl_->path.string());
  return seek(impl_->order->encodeKey(key));
}

void Table::createTag(const TagSpec& tag) { createTags({tag}); }

void Table::createTags(const std::vector<TagSpec>& tags) {
  Impl& t = *impl_;
  t.requireExclusive("Creating a tag");
  t.refreshCount();
  if (tags.empty()) return;
  if (t.index) return t.keepingOrder([&] { t.index->createTags(tags, t.recordSource()); });
  // The first tags: a new index written once with all of them, then the header's mark. A
  // failure before the index is in place leaves the file that was there (none, or a broken
  // index with its salvage); a later one takes the index back unless the header marked one.
  const auto indexPath = dbf::sidecarPath(*t.fs, t.path, dbf::Sidecar::Index);
  const bool marked = t.header.flags & dbf::kFlagCdx;
  try {
    t.index =
        createStructuralIndex(t.indexContext(indexPath, t.header.fields), tags, t.recordSource());
    t.brokenIndex.reset();
    if (!marked)
      t.writeHeaderByte(dbf::kOffFlags, static_cast<std::uint8_t>(t.header.flags | dbf::kFlagCdx));
  } catch (const EngineError&) {
    if (!marked) {
      t.index.reset();
      try {
        t.fs->remove(indexPath);
      } catch (const EngineError&) {
        // An index file the header does not mark is ignored by openings (reindex takes it in).
      }
    }
    throw;
  }
  t.header.flags |= dbf::kFlagCdx;
}

void Table::deleteTag(std::string_view tag) {
  Impl& t = *impl_;
  t.requireExclusive("Deleting a tag");
  if (!t.index)
    throw EngineError(ErrorKind::NotFound, ErrorNumber::TagNotFound,
                      "Tag not found: " + std::string(tag), t.path.string());
  t.keepingOrder([&] { t.index->deleteTag(tag); });
}

void Table::reindex() { impl_->reindex(); }

}  // namespace voltrell::engine
