#include "engine/cdx/page_store.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "engine/cdx/cdx_format.h"
#include "engine/cdx/page_bytes.h"
#include "engine/error.h"

namespace voltrell::engine::cdx {

namespace {
constexpr std::size_t kCachePages = 16384;  // 8 MiB
// Committed pages that exclusive use keeps back at most: 2 MiB.
constexpr std::size_t kDeferredPages = 4096;
constexpr auto kLockWait = std::chrono::seconds(10);
}  // namespace

struct PageStore::Slot {
  std::uint32_t offset = 0;
  Page page{};
  bool referenced = false;
  bool dirty = false;
};

PageStore::PageStore(std::unique_ptr<File> file, std::string name, bool shared, bool readOnly,
                     bool marked)
    : file_(std::move(file)),
      name_(std::move(name)),
      shared_(shared),
      readOnly_(readOnly),
      marked_(marked) {
  takeFileState();
}

void PageStore::takeFileState() {
  fileSize_ = file_->size();
  if (!readStamp(stamp_)) stamp_ = {};
}

PageStore::~PageStore() {
  if (writeDepth_ == 0 && !dirty_.empty()) {
    try {
      flush(true);
    } catch (const EngineError&) {
      markKept_ = true;  // the next opening rebuilds the tags from the records
    }
  }
  // A handle in exclusive use clears its mark as it closes, unless a batch is still open or
  // left pages it could not put back.
  if (markWritten_ == InFlight::Session && !markKept_ && (writeDepth_ == 0 || !wroteFile_)) {
    try {
      std::uint8_t none[header::kInFlightMarkSize];
      putInFlightMark(none, InFlight::None);
      file_->writeAt(header::kInFlightMark, std::as_bytes(std::span(none)));
    } catch (const EngineError&) {
      // The next opening finds the mark and rebuilds the index: harmless.
    }
  }
  if (locked_) file_->unlock(kLockOffset, 1);
}

void PageStore::corrupt(const std::string& what) const {
  throw EngineError(ErrorKind::Corrupt, ErrorNumber::IndexCorrupt, "Index is damaged: " + what,
                    name_);
}

void PageStore::deadWriter() const {
  throw EngineError(ErrorKind::Corrupt, ErrorNumber::IndexCorrupt,
                    "Index is out of step with its table: a program stopped in the middle of a "
                    "change; the table's next opening with no other user rebuilds it",
                    name_);
}

PageStore::Slot& PageStore::claim(std::uint32_t offset) {
  std::size_t chosen = slots_.size();
  if (slots_.size() >= kCachePages) {
    for (std::size_t step = 0; step < 2 * slots_.size(); ++step) {
      Slot& slot = *slots_[hand_];
      std::size_t at = hand_;
      hand_ = (hand_ + 1) % slots_.size();
      if (slot.dirty) continue;
      if (slot.referenced) {
        slot.referenced = false;
        continue;
      }
      chosen = at;
      break;
    }
  }
  if (chosen == slots_.size()) {
    slots_.push_back(std::make_unique<Slot>());
  } else {
    index_.erase(slots_[chosen]->offset);
  }
  Slot& slot = *slots_[chosen];
  slot.offset = offset;
  slot.referenced = true;
  slot.dirty = false;
  index_[offset] = chosen;
  return slot;
}

PageStore::Slot& PageStore::cached(std::uint32_t offset, bool load, std::uint32_t pagesAhead) {
  if (auto it = index_.find(offset); it != index_.end()) {
    Slot& slot = *slots_[it->second];
    slot.referenced = true;
    return slot;
  }
  if (!load) {
    Slot& slot = claim(offset);
    slot.page.fill(0);
    return slot;
  }
  loadedDuringRead_ = true;
  std::uint32_t count = 1;
  while (writeDepth_ == 0 && count <= pagesAhead &&
         std::uint64_t{offset} + (count + 1) * kPageSize <= fileSize_ &&
         !index_.contains(offset + count * kPageSize)) {
    ++count;
  }
  run_.resize(std::size_t{count} * kPageSize);
  const std::size_t got = file_->readAt(offset, std::as_writable_bytes(std::span(run_)));
  if (got < kPageSize) corrupt("page at offset " + hex(offset) + " is cut short");
  // The pages after the asked one go in first, unreferenced: claiming their slots must not
  // evict the asked page's, and the clock lets them go first when the walk does not come.
  for (std::size_t i = got / kPageSize; i-- > 1;) {
    Slot& slot = claim(offset + static_cast<std::uint32_t>(i * kPageSize));
    std::copy_n(run_.begin() + static_cast<std::ptrdiff_t>(i * kPageSize), kPageSize,
                slot.page.begin());
    slot.referenced = false;
  }
  Slot& slot = claim(offset);
  std::copy_n(run_.begin(), kPageSize, slot.page.begin());
  return slot;
}

void PageStore::requirePage(std::uint32_t offset) {
  if (std::uint64_t{offset} + kPageSize > fileSize_ && writeDepth_ == 0 && !defers()) {
    fileSize_ = file_->size();  // another tool may have grown it without a counter change
  }
  if (offset % kPageSize != 0 || std::uint64_t{offset} + kPageSize > fileSize_) {
    corrupt("page offset " + hex(offset) + " is outside the file of " + std::to_string(fileSize_) +
            " bytes");
  }
}

const Page& PageStore::read(std::uint32_t offset, std::uint32_t pagesAhead) {
  requirePage(offset);
  return cached(offset, true, pagesAhead).page;
}

const Page& PageStore::readPassing(std::uint32_t offset, bool forward, PageRun& run) {
  constexpr std::uint32_t kRunPages = 16;  // 8 KiB in one read
  if (writeDepth_ > 0 || index_.contains(offset)) return read(offset);
  requirePage(offset);
  if (run.epoch == epoch_ && run.writes == writes_ && offset >= run.first &&
      (offset - run.first) / kPageSize < run.pages.size())
    return run.pages[(offset - run.first) / kPageSize];
  loadedDuringRead_ = true;
  const std::uint32_t back = std::min(offset - kHeaderSize, (kRunPages - 1) * kPageSize);
  const std::uint32_t first = forward ? offset : offset - back;
  const auto fits = static_cast<std::uint32_t>((fileSize_ - first) / kPageSize);
  run.pages.resize(std::min(kRunPages, fits));
  const std::size_t got = file_->readAt(first, std::as_writable_bytes(std::span(run.pages)));
  const std::size_t asked = (offset - first) / kPageSize;
  if (got < (asked + 1) * kPageSize) corrupt("page at offset " + hex(offset) + " is cut short");
  run.pages.resize(got / kPageSize);
  run.first = first;
  run.epoch = epoch_;
  run.writes = writes_;
  return run.pages[asked];
}

const Page& PageStore::fileHeader() {
  if (fileSize_ < kHeaderSize) corrupt("the file is shorter than its header");
  return read(0);
}

void PageStore::write(std::uint32_t offset, const Page& page) {
  if (writeDepth_ == 0) throw std::logic_error("index page written outside a write batch");
  keepBeforeImage(offset);
  ++writes_;
  Slot& slot = cached(offset, false);
  slot.page = page;
  if (!slot.dirty) {
    slot.dirty = true;
    dirty_.push_back(offset);
  }
  fileSize_ = std::max<std::uint64_t>(fileSize_, std::uint64_t{offset} + kPageSize);
  if (dirty_.size() >= kCachePages / 2) flush(false);
}

void PageStore::keepBeforeImage(std::uint32_t offset) {
  if (!undoable_ || std::uint64_t{offset} + kPageSize > sizeBefore_ || before_.contains(offset))
    return;
  Page& image = before_[offset];
  if (auto it = index_.find(offset); it != index_.end()) {
    // A clean page holds what the file holds; a dirty one (from a committed batch that
    // exclusive use keeps back) what the file is to hold.
    const Slot& slot = *slots_[it->second];
    image = slot.page;
    if (slot.dirty) wasDirty_.insert(offset);
    return;
  }
  if (file_->readAt(offset, std::as_writable_bytes(std::span(image))) != kPageSize) {
    before_.erase(offset);
    corrupt("page at offset " + hex(offset) + " is cut short");
  }
}

std::uint32_t PageStore::allocate() {
  Page header = fileHeader();
  std::uint32_t head = getLe32(header.data() + header::kFreeList);
  if (head != 0 && head != kNone) {
    if (head < kHeaderSize) corrupt("free-list page " + hex(head) + " overlaps the header");
    const Page& freePage = read(head);
    putLe32(header.data() + header::kFreeList, getLe32(freePage.data()));
    write(0, header);
    return head;
  }
  if (fileSize_ + kPageSize > kLockOffset) corrupt("the file has reached its size limit");
  auto offset = static_cast<std::uint32_t>(fileSize_);
  write(offset, Page{});
  return offset;
}

std::uint32_t PageStore::allocateHeader() {
  if (fileSize_ + kHeaderSize > kLockOffset) corrupt("the file has reached its size limit");
  auto offset = static_cast<std::uint32_t>(fileSize_);
  write(offset, Page{});
  write(offset + kPageSize, Page{});
  return offset;
}

std::vector<std::uint32_t> PageStore::allocateMany(std::uint32_t count) {
  std::vector<std::uint32_t> offsets;
  offsets.reserve(count);
  while (offsets.size() < count) {
    const std::uint32_t head = getLe32(fileHeader().data() + header::kFreeList);
    if (head == 0 || head == kNone) break;
    offsets.push_back(allocate());
  }
  const std::uint64_t rest = count - offsets.size();
  if (fileSize_ + rest * kPageSize > kLockOffset) corrupt("the file has reached its size limit");
  for (std::uint64_t i = 0; i < rest; ++i)
    offsets.push_back(static_cast<std::uint32_t>(fileSize_ + i * kPageSize));
  fileSize_ += rest * kPageSize;
  return offsets;
}

void PageStore::writePages(std::span<const std::uint32_t> offsets, std::span<const Page> pages) {
  if (writeDepth_ == 0) throw std::logic_error("index pages written outside a write batch");
  // Past the old length (or after resetFile) no page has a before-image to keep.
  auto direct = [&](std::size_t i) {
    return (!undoable_ || offsets[i] >= sizeBefore_) && !index_.contains(offsets[i]);
  };
  for (std::size_t first = 0; first < offsets.size();) {
    if (!direct(first)) {
      write(offsets[first], pages[first]);
      ++first;
      continue;
    }
    std::size_t end = first + 1;
    while (end < offsets.size() && direct(end) && offsets[end] == offsets[end - 1] + kPageSize)
      ++end;
    // Pages kept back go first: once part of a batch is in the file, a failure puts the file
    // back, and the file must then hold everything committed before.
    if (!wroteFile_ && !dirty_.empty()) flush(false);
    markInFlight();  // no page reaches the file before the mark
    wroteFile_ = true;
    file_->writeAt(offsets[first], std::as_bytes(pages.subspan(first, end - first)));
    fileSize_ = std::max<std::uint64_t>(fileSize_, offsets[end - 1] + std::uint64_t{kPageSize});
    first = end;
  }
}

void PageStore::release(std::uint32_t offset) {
  Page header = fileHeader();
  Page freed{};
  std::uint32_t head = getLe32(header.data() + header::kFreeList);
  putLe32(freed.data(), head == kNone ? 0 : head);
  write(offset, freed);
  putLe32(header.data() + header::kFreeList, offset);
  write(0, header);
}

void PageStore::resetFile() {
  if (writeDepth_ == 0) throw std::logic_error("index reset outside a write batch");
  Page header{};
  std::memcpy(header.data() + header::kChangeCounter, stamp_.data() + 4, 4);
  undoable_ = false;
  wroteFile_ = true;  // emptied: a failure from here on cannot be put back
  before_.clear();
  dropCache();
  dirty_.clear();
  file_->truncate(0);
  fileSize_ = 0;
  write(0, header);
  write(kPageSize, Page{});
}

void PageStore::sync() {
  writeDeferred();
  file_->sync();
}

void PageStore::writeDeferred() {
  if (writeDepth_ == 0 && !dirty_.empty()) flush(true);
}

std::unique_ptr<File> PageStore::swapFile(std::unique_ptr<File> file) {
  if (readDepth_ > 0 || writeDepth_ > 0)
    throw std::logic_error("index file swapped inside a read or write");
  writeDeferred();
  unlock();
  std::swap(file_, file);
  dropCache();
  dirty_.clear();
  before_.clear();
  takeFileState();
  // The next write marks the new file; a mark found in it is not this handle's to clear (a
  // repair that fails goes back to the file a dead writer marked).
  markWritten_ = InFlight::None;
  return file;
}

void PageStore::lockWithRetry(LockType type) {
  auto deadline = std::chrono::steady_clock::now() + kLockWait;
  while (!file_->tryLock(kLockOffset, 1, type)) {
    if (std::chrono::steady_clock::now() > deadline) {
      throw EngineError(ErrorKind::Locked, ErrorNumber::RecordInUse,
                        "Index is locked by another user", name_);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  locked_ = true;
}

void PageStore::unlock() {
  if (locked_) file_->unlock(kLockOffset, 1);
  locked_ = false;
}

bool PageStore::readStamp(std::array<std::uint8_t, 8>& stamp) {
  constexpr std::size_t kFrom = header::kFreeList;
  std::array<std::uint8_t, header::kInFlightMark + header::kInFlightMarkSize - kFrom> bytes{};
  const std::size_t got = file_->readAt(kFrom, std::as_writable_bytes(std::span(bytes)));
  if (got < stamp.size()) return false;
  std::copy_n(bytes.begin(), stamp.size(), stamp.begin());
  markSeen_ = got == bytes.size() ? inFlightMark(bytes.data() + header::kInFlightMark - kFrom)
                                  : InFlight::None;
  return true;
}

bool PageStore::refreshIfChanged() {
  std::array<std::uint8_t, 8> now{};
  if (!readStamp(now)) corrupt("the file is shorter than its header");
  const bool changed = now != stamp_;
  if (changed) {
    dropCache();
    stamp_ = now;
    fileSize_ = file_->size();
  }
  confirmedAt_ = io::CoarseClock::now();
  return changed;
}

bool PageStore::changedSinceRefresh() {
  std::array<std::uint8_t, 8> now{};
  file_->readAt(4, std::as_writable_bytes(std::span(now)));
  if (now != stamp_) return true;
  confirmedAt_ = io::CoarseClock::now();
  return false;
}

bool PageStore::confirmedRecently() const {
  return io::CoarseClock::now() - confirmedAt_ < kSharedConfirmLife;
}

void PageStore::dropCache() {
  index_.clear();
  slots_.clear();
  hand_ = 0;
  ++epoch_;
}

void PageStore::startRead(bool locked, bool refresh) {
  ++readDepth_;
  loadedDuringRead_ = false;
  try {
    if (locked) lockWithRetry(LockType::Shared);
    if (refresh && refreshIfChanged() && !locked_) {
      // The counter moved since this handle last looked: another user's batch may still be
      // writing its pages (it bumps the counter before it writes them and again after, so
      // comparing before and after cannot tell). The read waits for it under the lock.
      lockWithRetry(LockType::Shared);
      refreshIfChanged();
    }
    if (markSeen_ == InFlight::Change) {
      // A live writer holds the index lock while its change is in flight: a mark still there
      // under the shared lock is a dead writer's.
      if (!locked_) {
        lockWithRetry(LockType::Shared);
        refreshIfChanged();
      }
      if (markSeen_ == InFlight::Change) deadWriter();
    }
  } catch (...) {
    finishRead();
    throw;
  }
}

void PageStore::finishRead() {
  --readDepth_;
  unlock();
}

void PageStore::markInFlight() {
  if (shared_ || !marked_ || writeDepth_ == 0 || markWritten_ != InFlight::None) return;
  // From now until this handle closes, a kill can leave the tags out of step.
  if (fileSize_ >= kHeaderSize) {
    std::uint8_t mark[header::kInFlightMarkSize];
    putInFlightMark(mark, InFlight::Session);
    file_->writeAt(header::kInFlightMark, std::as_bytes(std::span(mark)));
  }
  markWritten_ = InFlight::Session;  // a new file gets it with its header
  if (auto it = index_.find(0); it != index_.end())
    stampMark(slots_[it->second]->page, markWritten_);
}

void PageStore::beginWrite(bool mark) {
  if (readOnly_) {
    throw EngineError(ErrorKind::Unsupported, ErrorNumber::ReadOnly, "Index is open read-only",
                      name_);
  }
  const bool outermost = writeDepth_++ == 0;
  if (outermost) {
    before_.clear();
    undoable_ = true;
    wroteFile_ = false;
    keptAtBegin_ = !dirty_.empty();
  }
  if (!shared_) {
    if (!outermost) return;
    try {
      // Nobody else writes the file: a store that keeps pages back knows its length.
      sizeBefore_ = fileSize_ = defers() ? fileSize_ : file_->size();
      if (mark) markInFlight();
    } catch (...) {
      --writeDepth_;
      throw;
    }
    return;
  }
  if (!outermost) return;
  try {
    lockWithRetry(LockType::Exclusive);
    refreshIfChanged();
    if (markSeen_ == InFlight::Change) deadWriter();  // no live writer holds the lock but this one
    // Tell readers in other processes that pages are about to change.
    bumpCounter(InFlight::Change);
    sizeBefore_ = fileSize_;
  } catch (...) {
    --writeDepth_;
    dropCache();
    unlock();
    throw;
  }
}

void PageStore::stampMark(Page& header, InFlight mark) const {
  putInFlightMark(header.data() + header::kInFlightMark, mark);
}

void PageStore::bumpCounter(InFlight mark) {
  Page& header = cached(0, true).page;
  putBe32(header.data() + header::kChangeCounter,
          getBe32(header.data() + header::kChangeCounter) + 1);
  stampMark(header, mark);
  constexpr std::size_t kFrom = header::kChangeCounter;
  constexpr std::size_t kTo = header::kInFlightMark + header::kInFlightMarkSize;
  file_->writeAt(kFrom, std::as_bytes(std::span(header.data() + kFrom, kTo - kFrom)));
  markWritten_ = markSeen_ = mark;
  std::memcpy(stamp_.data(), header.data() + header::kFreeList, stamp_.size());
}

void PageStore::flush(bool finishing) {
  if (dirty_.empty()) return;
  // No page reaches the file before the mark (a held append batch whose pages outgrow the
  // cache writes some before its commit).
  markInFlight();
  wroteFile_ = true;
  // The file header goes last: a shared change's mark is cleared only once its pages are in.
  std::sort(dirty_.begin(), dirty_.end(),
            [](std::uint32_t a, std::uint32_t b) { return a != 0 && (b == 0 || a < b); });
  const InFlight headerMark = finishing && shared_ ? InFlight::None : markWritten_;
  // Pages next to each other in the file go in one write.
  for (std::size_t first = 0; first < dirty_.size();) {
    std::size_t end = first + 1;
    while (end < dirty_.size() && dirty_[end] == dirty_[end - 1] + kPageSize) ++end;
    run_.resize((end - first) * kPageSize);
    for (std::size_t i = first; i < end; ++i) {
      Page& page = slots_[index_.at(dirty_[i])]->page;
      if (dirty_[i] == 0 && !markKept_) stampMark(page, headerMark);
      std::copy(page.begin(), page.end(),
                run_.begin() + static_cast<std::ptrdiff_t>((i - first) * kPageSize));
    }
    file_->writeAt(dirty_[first], std::as_bytes(std::span(run_)));
    for (std::size_t i = first; i < end; ++i) slots_[index_.at(dirty_[i])]->dirty = false;
    if (dirty_[first] == 0 && !markKept_) markWritten_ = markSeen_ = headerMark;
    first = end;
  }
  dirty_.clear();
}

void PageStore::endWrite(bool commit) {
  if (writeDepth_ > 1) {
    --writeDepth_;
    return;
  }
  try {
    if (commit && !dirty_.empty() && shared_) {
      Page header = fileHeader();
      putBe32(header.data() + header::kChangeCounter,
              getBe32(header.data() + header::kChangeCounter) + 1);
      write(0, header);
      flush(true);
      std::memcpy(stamp_.data(), header.data() + 4, 8);
    } else if (commit && (!defers() || dirty_.size() >= kDeferredPages)) {
      flush(true);  // no other user to tell in exclusive use
    }
  } catch (...) {
    writeDepth_ = 0;
    undoBatch();
    clearChangeMark();
    unlock();
    throw;
  }
  writeDepth_ = 0;
  if (!commit) undoBatch();
  before_.clear();
  wasDirty_.clear();
  clearChangeMark();
  unlock();
}

void PageStore::clearChangeMark() {
  if (markWritten_ != InFlight::Change || markKept_) return;
  try {
    bumpCounter(InFlight::None);
  } catch (const EngineError&) {
    // The mark stays: the next opening rebuilds the index, which is harmless.
  }
}

void PageStore::undoBatch() {
  if (defers() && !wroteFile_) return restoreCache();
  // Pages kept back from earlier batches that a failed write left out of the file are lost
  // with the cache: the mark stays, and the next opening rebuilds the tags.
  const bool lostKept = defers() && keptAtBegin_;
  dirty_.clear();
  markKept_ = markKept_ || !rollBack() || lostKept;
  dropCache();
  fileSize_ = file_->size();
}

void PageStore::forgetSlot(Slot& slot) {
  index_.erase(slot.offset);
  slot.offset = 1;  // no page's offset: claim() may reuse the slot
  slot.dirty = false;
  slot.referenced = false;
}

void PageStore::restoreCache() {
  std::vector<std::uint32_t> kept;
  for (std::uint32_t offset : dirty_) {
    auto it = index_.find(offset);
    if (it == index_.end()) continue;
    Slot& slot = *slots_[it->second];
    const auto image = before_.find(offset);
    if (image == before_.end() && offset < sizeBefore_) {
      kept.push_back(offset);  // kept back from an earlier batch, untouched by this one
    } else if (image != before_.end() && wasDirty_.contains(offset)) {
      slot.page = image->second;
      kept.push_back(offset);
    } else {
      forgetSlot(slot);  // the file holds what the batch found, or the page is new
    }
  }
  dirty_ = std::move(kept);
  before_.clear();
  wasDirty_.clear();
  fileSize_ = sizeBefore_;
  ++epoch_;  // decoded copies of the batch's pages are stale
}

bool PageStore::rollBack() {
  if (!wroteFile_) return true;
  bool restored = undoable_;  // a rebuild cannot be put back
  try {
    if (restored) {
      for (const auto& [offset, page] : before_) {
        if (offset != 0) file_->writeAt(offset, std::as_bytes(std::span(page)));
      }
      if (file_->size() > sizeBefore_) file_->truncate(sizeBefore_);
    }
    if (auto it = before_.find(0); restored && it != before_.end()) {
      Page header = it->second;
      // In shared use a counter no reader has seen yet, so that pages read meanwhile go.
      if (shared_) {
        putBe32(header.data() + header::kChangeCounter,
                getBe32(header.data() + header::kChangeCounter) + 2);
      }
      const InFlight mark = shared_ ? InFlight::None : markWritten_;
      stampMark(header, mark);
      file_->writeAt(0, std::as_bytes(std::span(header)));
      markWritten_ = markSeen_ = mark;
    }
  } catch (const EngineError&) {
    // The batch's own failure is the one to report; the mark stays for the repair.
    restored = false;
  }
  before_.clear();
  wroteFile_ = false;
  return restored;
}

}  // namespace voltrell::engine::cdx
