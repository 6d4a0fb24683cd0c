// Table: append batches. The records of an open batch live in memory after the last record on
// disk, the index holds back its page writes, and the header keeps its count until commit.

#include <algorithm>

#include "engine/dbf/table_impl.h"
#include "engine/error.h"

namespace voltrell::engine {

void Table::Impl::beginBatch() {
  requireExclusive("An append batch");
  // Assigned, not emplace()d: clang does not take the nested struct for default-constructible
  // inside Table::Impl, so emplace() without arguments does not compile there.
  batch = PendingAppends{};
  batch->serial = ++batchesBegun;
  batch->countBefore = header.recordCount;
  if (index) {
    try {
      index->beginBatch();
    } catch (...) {
      batch.reset();
      throw;
    }
  }
  if (memo) memo->holdAppends();
}

void Table::Impl::appendToBatch(const FieldValues& values) {
  std::vector<std::uint8_t> bytes = blank;
  // A value refused here leaves the batch as it was.
  encodeValues(values, bytes, memoWrites);
  const std::uint32_t n = header.recordCount + 1;
  requireRoomFor(n);
  std::vector<AutoCounter> taken;
  auto keepFirstCounters = [&] {
    for (const AutoCounter& counter : taken) {
      const bool known =
          std::any_of(batch->counters.begin(), batch->counters.end(),
                      [&](const AutoCounter& c) { return c.field == counter.field; });
      if (!known) batch->counters.push_back(counter);
    }
  };
  try {
    // New memo blocks and autoincrement counters stay in memory as well.
    storeMemos(memoWrites, blank, bytes);
    takeAutoIncrements(values, bytes, taken);
    keepFirstCounters();
    batch->records.insert(batch->records.end(), bytes.begin(), bytes.end());
    header.recordCount = n;
    if (index) index->recordAppended(n, view(bytes));
  } catch (const EngineError&) {
    // The index may hold part of this append: the batch is lost as a whole.
    keepFirstCounters();
    dropBatch();
    throw;
  }
  recordWritten(n, bytes);
  load(n, std::move(bytes));
}

void Table::Impl::dropBatch() {
  PendingAppends dropped = std::move(*batch);
  batch.reset();
  forgetRecordsAfter(dropped.countBefore);
  for (auto [i, next] : dropped.counters) header.fields[i].autoNext = next;
  if (memo) memo->dropHeld();
  try {
    if (index) index->endBatch(false);
  } catch (const EngineError&) {
    // The failure that ended the batch is the one to report.
  }
}

void Table::Impl::forgetRecordsAfter(std::uint32_t count) {
  header.recordCount = count;
  dropReadAhead();
  if (recno > count) toEof();
}

void Table::Impl::commitBatch() {
  PendingAppends pending = std::move(*batch);
  batch.reset();
  const Date today = engineToday();
  bool indexHeld = index != nullptr;
  try {
    IndexChange change(index.get());  // the commit is one change of records and tags
    // Memos first, so that no record on disk points at blocks not yet written.
    if (memo) memo->writeHeld();
    if (!pending.records.empty()) {
      writeRecordsAtEnd(pending.countBefore + 1, pending.records);
      writeCounters(pending.counters);
      writeDateAndCount(today.isEmpty() ? headerDateOnDisk : today, header.recordCount);
    }
    indexHeld = false;  // whether it writes its pages or fails, the index batch ends here
    if (index) index->endBatch(true);
    change.commit();
  } catch (const EngineError&) {
    undoAppend(pending.countBefore, pending.counters);
    if (indexHeld) index->endBatch(false);
    forgetRecordsAfter(pending.countBefore);
    throw;
  }
  if (!pending.records.empty() && !today.isEmpty()) headerDateOnDisk = today;
}

AppendBatch::AppendBatch(Table& table) : table_(table) {
  table_.impl_->beginBatch();
  serial_ = table_.impl_->batch->serial;
}

bool AppendBatch::open() const {
  return table_.impl_->batch && table_.impl_->batch->serial == serial_;
}

AppendBatch::~AppendBatch() {
  if (open()) table_.impl_->dropBatch();
}

void AppendBatch::commit() {
  if (!open())
    throw EngineError(
        ErrorKind::InvalidArgument, ErrorNumber::WriteFailed,
        "The append batch is no longer open: it was committed, or lost to a failed append",
        table_.impl_->path.string());
  table_.impl_->commitBatch();
}

}  // namespace voltrell::engine
