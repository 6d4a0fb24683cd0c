#pragma once
// The pages of one .CDX file behind a bounded cache. Reads check every pointer against the
// file; writes are collected in a batch and written together when the batch ends, under the
// index lock in shared use. In shared use a batch bumps the change counter as it starts and
// again when its pages are written (in exclusive use there is no other reader to tell, and
// the counter stays as it is); a read first compares the file header's free-list head
// and change counter with the cached copy (dropping the cache when they differ) and is
// repeated when they changed while it ran and it read pages from the file, the last attempt
// under the shared index lock. A read that finds them changed at its start runs under the
// shared index lock, since a writer's batch may still be writing its pages. A cursor step that
// merely walks on may skip the first comparison when the cache was confirmed a moment ago
// (kSharedConfirmLife), as the table's read-ahead does; a step that reads pages from the file still
// checks afterwards. A batch that fails while its pages are written (or is dropped after some were)
// puts the pages back as they were when it began and cuts the file back to its old length. The
// outermost write section keeps the in-flight mark (in_flight_mark.h): in shared use it sets it
// with its first counter bump and clears it with the file header, written after every other page;
// in exclusive use the first section sets it and closing the store clears it. A batch whose pages
// cannot be put back leaves the mark for the next opening to repair, and a shared read or write
// that finds a dead writer's mark refuses the index (IndexCorrupt). In exclusive use the pages of
// committed batches stay in the cache, written once however often they changed, until
// writeDeferred(), sync(), swapFile(), closing, or until kDeferredPages of them gather: the
// mark is set all the while, so a kill in between leaves a table whose next opening rebuilds
// the tags, and a failed batch puts the cache back as it found it.

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/cdx/in_flight_mark.h"
#include "engine/error.h"
#include "engine/file.h"
#include "engine/io/coarse_clock.h"

namespace voltrell::engine::cdx {

using Page = std::array<std::uint8_t, 512>;

inline constexpr std::chrono::milliseconds kSharedConfirmLife{50};

// What a read needs of the cache in shared use: the file's present state, or one confirmed
// within kSharedConfirmLife.
enum class Freshness { Current, Recent };

// Pages that a walk passes over once, read together around the page asked for and kept out of
// the cache (which a long walk would fill); trusted while the store's state is unchanged.
struct PageRun {
  std::uint64_t epoch = 0;
  std::uint64_t writes = 0;
  std::uint32_t first = 0;
  std::vector<Page> pages;
};

class PageStore {
 public:
  // `marked`: the store keeps the in-flight mark (not in a staging file).
  PageStore(std::unique_ptr<File> file, std::string name, bool shared, bool readOnly,
            bool marked = true);
  ~PageStore();

  const std::string& name() const { return name_; }
  bool readOnly() const { return readOnly_; }
  std::uint64_t fileSize() const { return fileSize_; }
  std::uint32_t pageCount() const { return static_cast<std::uint32_t>(fileSize_ / 512); }
  // Changes whenever the cache was dropped (another process wrote, a batch was dropped, the
  // file was reset): decoded copies of pages made before are stale.
  std::uint64_t epoch() const { return epoch_; }

  // A node or header page at `offset`; throws IndexCorrupt when it is not a whole page
  // inside the file or is one of the file header's two pages. When the page comes from the
  // file outside a write batch, up to `pagesAhead` uncached pages after it come in the same
  // read (a walk along a leaf chain, which a build lays out in consecutive pages).
  const Page& read(std::uint32_t offset, std::uint32_t pagesAhead = 0);
  const Page& fileHeader();
  // The page at `offset` as read() gives it, but one that is not cached comes from `run`,
  // filled when it lacks the page with the pages after it (`forward`) or before it in one read.
  const Page& readPassing(std::uint32_t offset, bool forward, PageRun& run);
  // Changes with every page written by this handle.
  std::uint64_t writes() const { return writes_; }
  // Only inside a write batch.
  void write(std::uint32_t offset, const Page& page);
  std::uint32_t allocate();        // from the free list, else at the end of the file
  std::uint32_t allocateHeader();  // two consecutive pages at the end of the file
  // Offsets for `count` pages as that many allocate() calls give them: from the free list
  // first, then consecutive pages at the end of the file, reserved for writePages().
  std::vector<std::uint32_t> allocateMany(std::uint32_t count);
  // Only inside a write batch: writes pages[i] at offsets[i]. Uncached pages beyond the file's
  // length when the batch began (or after resetFile) go straight to the file, one write per
  // run of consecutive offsets; the others as write() does.
  void writePages(std::span<const std::uint32_t> offsets, std::span<const Page> pages);
  void release(std::uint32_t offset);
  // Empties the file (inside a write batch) keeping the change counter, for a rebuild.
  void resetFile();
  void sync();  // writes the deferred pages and flushes the file to stable storage
  // Writes the pages that exclusive use keeps back (before the file is copied or read by
  // another handle).
  void writeDeferred();
  // Goes on with `file` in place of the present one, which is handed back (outside any read
  // or write section); every cached page is dropped.
  std::unique_ptr<File> swapFile(std::unique_ptr<File> file);

  // Runs a read-only operation on pages that belong to one state of the file (see above).
  template <class Operation>
  auto reading(Operation&& operation, Freshness freshness = Freshness::Current)
      -> decltype(operation());

  // Nestable; the outermost write section holds the exclusive index lock in shared use.
  // endWrite(true) writes the batch (the outermost one writes the pages); endWrite(false)
  // drops the unwritten pages. In exclusive use `mark` false leaves the in-flight mark to
  // markInFlight() (an append batch writes nothing before its commit).
  void beginWrite(bool mark = true);
  // Exclusive use, inside a write section: sets this handle's in-flight mark unless it is set.
  void markInFlight();
  void endWrite(bool commit);

 private:
  struct Slot;
  // The slot holding the page at `offset`: cached, read from the file (`load`), or zeroed.
  Slot& cached(std::uint32_t offset, bool load, std::uint32_t pagesAhead = 0);
  Slot& claim(std::uint32_t offset);       // a slot for `offset`, evicting a clean page if full
  void requirePage(std::uint32_t offset);  // a whole page inside the file, else IndexCorrupt
  void takeFileState();                    // the file's size and change stamp as they are now
  void lockWithRetry(LockType type);
  void unlock();
  // Reads the file header's bytes 4..11 into `stamp` and its in-flight mark into markSeen_;
  // false when the file is shorter than that.
  bool readStamp(std::array<std::uint8_t, 8>& stamp);
  bool refreshIfChanged();  // true when the counter or free list moved (the cache is dropped)
  bool changedSinceRefresh();
  bool confirmedRecently() const;
  void startRead(bool locked, bool refresh);
  void finishRead();
  void dropCache();
  // Whether committed pages stay in the cache (exclusive use of a table's own index).
  bool defers() const { return !shared_ && marked_ && !readOnly_; }
  // Undoes the failed batch: in the cache alone when none of its pages reached the file.
  void undoBatch();
  void restoreCache();
  void forgetSlot(Slot& slot);
  // Writes the dirty pages, the file header last; `finishing`: the header clears a shared
  // change's mark.
  void flush(bool finishing);
  void keepBeforeImage(std::uint32_t offset);
  // Puts back the pages of a failed batch; false when the file could not be put back.
  bool rollBack();
  // The mark as the file header written now must carry it.
  void stampMark(Page& header, InFlight mark) const;
  // Shared use: clears this handle's change mark with a counter bump, unless it is kept.
  void clearChangeMark();
  // Bumps the change counter and writes it with `mark` in one write (file header bytes 8..27).
  void bumpCounter(InFlight mark);
  [[noreturn]] void corrupt(const std::string& what) const;
  [[noreturn]] void deadWriter() const;

  std::unique_ptr<File> file_;
  std::string name_;
  bool shared_;
  bool readOnly_;
  std::uint64_t fileSize_ = 0;
  std::uint64_t epoch_ = 1;
  std::uint64_t writes_ = 0;
  int readDepth_ = 0;
  int writeDepth_ = 0;
  bool locked_ = false;
  bool loadedDuringRead_ = false;            // a page came from the file since the read started
  io::CoarseClock::time_point confirmedAt_;  // when stamp_ was last seen in the file
  std::array<std::uint8_t, 8> stamp_{};      // file header bytes 4..11 as last seen
  std::unordered_map<std::uint32_t, std::size_t> index_;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::size_t hand_ = 0;
  std::vector<std::uint32_t> dirty_;
  std::vector<std::uint8_t> run_;  // consecutive pages gathered for one write or read
  // The batch's undo: file pages as they were when it began, and the file's length then.
  std::unordered_map<std::uint32_t, Page> before_;
  std::unordered_set<std::uint32_t> wasDirty_;  // before_ images taken from deferred pages
  std::uint64_t sizeBefore_ = 0;
  bool undoable_ = false;                  // false after resetFile: a rebuild cannot be put back
  bool wroteFile_ = false;                 // pages of the batch reached the file
  bool keptAtBegin_ = false;               // the batch began with pages kept back
  InFlight markSeen_ = InFlight::None;     // the file's mark, as last read
  InFlight markWritten_ = InFlight::None;  // this handle's mark in the file
  bool markKept_ = false;  // a batch could not be put back: the mark stays for a repair
  bool marked_;
};

template <class Operation>
auto PageStore::reading(Operation&& operation, Freshness freshness) -> decltype(operation()) {
  if (!shared_ || readDepth_ > 0 || writeDepth_ > 0) {
    ++readDepth_;
    struct Leave {
      int& depth;
      ~Leave() { --depth; }
    } leave{readDepth_};
    return operation();
  }
  for (int attempt = 0;; ++attempt) {
    const bool locked = attempt >= 2;
    const bool trusted = attempt == 0 && freshness == Freshness::Recent && confirmedRecently();
    startRead(locked, !trusted);
    try {
      auto result = operation();
      // Pages all taken from the cache belong to the state it was confirmed in.
      const bool stable = locked || !loadedDuringRead_ || !changedSinceRefresh();
      finishRead();
      if (stable) return result;
    } catch (const EngineError& e) {
      const bool stable = locked || !changedSinceRefresh();
      finishRead();
      if (stable || e.kind() != ErrorKind::Corrupt) throw;
    }
  }
}

// Guard for a write batch.
class WriteBatch {
 public:
  explicit WriteBatch(PageStore& store) : store_(store) { store_.beginWrite(); }
  ~WriteBatch() {
    if (!done_) store_.endWrite(false);
  }
  void commit() {
    done_ = true;
    store_.endWrite(true);
  }
  WriteBatch(const WriteBatch&) = delete;
  WriteBatch& operator=(const WriteBatch&) = delete;

 private:
  PageStore& store_;
  bool done_ = false;
};

}  // namespace voltrell::engine::cdx
