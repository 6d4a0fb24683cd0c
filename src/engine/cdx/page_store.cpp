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
constexpr auto kLockWait = std::chrono::seconds(10);
}  // namespace

struct PageStore::Slot {
  std::uint32_t offset = 0;
  Page page{};
  bool referenced = false;
  bool dirty = false;
};

PageStore::PageStore(std::unique_ptr<File> file, std::string name, bool shared, bool readOnly)
    : file_(std::move(file)), name_(std::move(name)), shared_(shared), readOnly_(readOnly) {
  takeFileState();
}

void PageStore::takeFileState() {
  fileSize_ = file_->size();
  if (file_->readAt(4, std::as_writable_bytes(std::span(stamp_))) != stamp_.size()) stamp_ = {};
}

PageStore::~PageStore() {
  if (locked_) file_->unlock(kLockOffset, 1);
}

void PageStore::corrupt(const std::string& what) const {
  throw EngineError(ErrorKind::Corrupt, ErrorNumber::IndexCorrupt, "Index is damaged: " + what,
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

const Page& PageStore::read(std::uint32_t offset, std::uint32_t pagesAhead) {
  if (std::uint64_t{offset} + kPageSize > fileSize_ && writeDepth_ == 0) {
    fileSize_ = file_->size();  // another tool may have grown it without a counter change
  }
  if (offset % kPageSize != 0 || std::uint64_t{offset} + kPageSize > fileSize_) {
    corrupt("page offset " + hex(offset) + " is outside the file of " +
            std::to_string(fileSize_) + " bytes");
  }
  return cached(offset, true, pagesAhead).page;
}

const Page& PageStore::fileHeader() {
  if (fileSize_ < kHeaderSize) corrupt("the file is shorter than its header");
  return read(0);
}

void PageStore::write(std::uint32_t offset, const Page& page) {
  if (writeDepth_ == 0) throw std::logic_error("index page written outside a write batch");
  keepBeforeImage(offset);
  Slot& slot = cached(offset, false);
  slot.page = page;
  if (!slot.dirty) {
    slot.dirty = true;
    dirty_.push_back(offset);
  }
  fileSize_ = std::max<std::uint64_t>(fileSize_, std::uint64_t{offset} + kPageSize);
  if (dirty_.size() >= kCachePages / 2) flush();
}

void PageStore::keepBeforeImage(std::uint32_t offset) {
  if (!undoable_ || std::uint64_t{offset} + kPageSize > sizeBefore_ || before_.contains(offset)) return;
  Page& image = before_[offset];
  if (auto it = index_.find(offset); it != index_.end() && !slots_[it->second]->dirty) {
    image = slots_[it->second]->page;  // clean cached pages hold what the file holds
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
  before_.clear();
  dropCache();
  dirty_.clear();
  file_->truncate(0);
  fileSize_ = 0;
  write(0, header);
  write(kPageSize, Page{});
}

void PageStore::sync() { file_->sync(); }

std::unique_ptr<File> PageStore::swapFile(std::unique_ptr<File> file) {
  if (readDepth_ > 0 || writeDepth_ > 0)
    throw std::logic_error("index file swapped inside a read or write");
  unlock();
  std::swap(file_, file);
  dropCache();
  dirty_.clear();
  before_.clear();
  takeFileState();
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

bool PageStore::refreshIfChanged() {
  std::array<std::uint8_t, 8> now{};
  if (file_->readAt(4, std::as_writable_bytes(std::span(now))) != now.size()) {
    corrupt("the file is shorter than its header");
  }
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
  } catch (...) {
    finishRead();
    throw;
  }
}

void PageStore::finishRead() {
  --readDepth_;
  unlock();
}

void PageStore::beginWrite() {
  if (readOnly_) {
    throw EngineError(ErrorKind::Unsupported, ErrorNumber::ReadOnly,
                      "Index is open read-only", name_);
  }
  if (writeDepth_++ > 0) return;
  before_.clear();
  undoable_ = true;
  wroteFile_ = false;
  if (!shared_) {
    sizeBefore_ = fileSize_ = file_->size();
    return;
  }
  try {
    lockWithRetry(LockType::Exclusive);
    refreshIfChanged();
    // Tell readers in other processes that pages are about to change.
    Page& header = cached(0, true).page;
    putBe32(header.data() + header::kChangeCounter,
            getBe32(header.data() + header::kChangeCounter) + 1);
    file_->writeAt(header::kChangeCounter,
                   std::as_bytes(std::span(header.data() + header::kChangeCounter, 4)));
    std::memcpy(stamp_.data(), header.data() + 4, 8);
    sizeBefore_ = fileSize_;
  } catch (...) {
    --writeDepth_;
    dropCache();
    unlock();
    throw;
  }
}

void PageStore::flush() {
  wroteFile_ = wroteFile_ || !dirty_.empty();
  std::sort(dirty_.begin(), dirty_.end());
  // Pages next to each other in the file go in one write.
  for (std::size_t first = 0; first < dirty_.size();) {
    std::size_t end = first + 1;
    while (end < dirty_.size() && dirty_[end] == dirty_[end - 1] + kPageSize) ++end;
    run_.resize((end - first) * kPageSize);
    for (std::size_t i = first; i < end; ++i) {
      const Page& page = slots_[index_.at(dirty_[i])]->page;
      std::copy(page.begin(), page.end(),
                run_.begin() + static_cast<std::ptrdiff_t>((i - first) * kPageSize));
    }
    file_->writeAt(dirty_[first], std::as_bytes(std::span(run_)));
    for (std::size_t i = first; i < end; ++i) slots_[index_.at(dirty_[i])]->dirty = false;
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
      flush();
      std::memcpy(stamp_.data(), header.data() + 4, 8);
    } else if (commit) {
      flush();  // no other user to tell in exclusive use
    }
  } catch (...) {
    writeDepth_ = 0;
    dirty_.clear();
    rollBack();
    dropCache();
    fileSize_ = file_->size();
    unlock();
    throw;
  }
  writeDepth_ = 0;
  if (!commit) {
    dirty_.clear();
    rollBack();
    dropCache();
    fileSize_ = file_->size();
  }
  before_.clear();
  unlock();
}

void PageStore::rollBack() {
  if (!wroteFile_ || !undoable_) return;
  try {
    for (const auto& [offset, page] : before_) {
      if (offset != 0) file_->writeAt(offset, std::as_bytes(std::span(page)));
    }
    if (file_->size() > sizeBefore_) file_->truncate(sizeBefore_);
    if (auto it = before_.find(0); it != before_.end()) {
      Page header = it->second;
      // In shared use a counter no reader has seen yet, so that pages read meanwhile go.
      if (shared_) {
        putBe32(header.data() + header::kChangeCounter,
                getBe32(header.data() + header::kChangeCounter) + 2);
      }
      file_->writeAt(0, std::as_bytes(std::span(header)));
    }
  } catch (const EngineError&) {
    // The batch's own failure is the one to report; reindex repairs what is left.
  }
  before_.clear();
  wroteFile_ = false;
}

}  // namespace voltrell::engine::cdx
