#pragma once
// The state behind a Table (internal): its files, header, cursor and index, and the
// helpers that the parts of the table code share (table.cpp: opening and reading;
// table_cursor.cpp: navigation and order; table_write.cpp: record writes;
// table_rewrite.cpp: pack, zap and adding a field).

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/dbf/record_codec.h"
#include "engine/dbf/table_header.h"
#include "engine/fpt/memo_file.h"
#include "engine/io/coarse_clock.h"
#include "engine/table.h"
#include "engine/table_index.h"

namespace voltrell::engine {

// One change of an indexed table's records and tags (TableIndex::beginChange): begun with
// the guard, ended by commit(), undone by the destructor when the change failed. A null index
// makes it inactive.
class IndexChange {
 public:
  explicit IndexChange(TableIndex* index) : index_(index) {
    if (index_) index_->beginChange();
  }
  ~IndexChange();
  IndexChange(const IndexChange&) = delete;
  IndexChange& operator=(const IndexChange&) = delete;
  bool active() const { return index_ != nullptr; }
  void commit();

 private:
  TableIndex* index_;
};

constexpr std::size_t kReadAheadBytes = 32 * 1024;
constexpr std::chrono::milliseconds kSharedReadAheadLife{50};

struct Table::Impl {
  FileSystem* fs = nullptr;
  std::filesystem::path path;
  OpenMode mode = OpenMode::Shared;
  bool readOnly = false;
  std::unique_ptr<File> dbf;
  dbf::TableHeader header;
  std::unique_ptr<dbf::RecordCodec> codec;
  std::unique_ptr<fpt::MemoFile> memo;
  std::unique_ptr<File> undo;  // NAME.DBF.undo, opened at the first write that needs it
  std::unique_ptr<TableIndex> index;
  TagOrder* order = nullptr;  // set through useOrder()
  // Where `order`'s key holds each field as stored (by the field's place), or -1; filled on
  // first use after the order changed.
  std::vector<int> keyOffsets;
  void useOrder(TagOrder* tag) {
    order = tag;
    keyOffsets.clear();
  }
  // Lets the index go (before it is opened again, or the table is rewritten): walks of the
  // table begun before it end (TagWalk).
  void dropIndex() {
    useOrder(nullptr);
    index.reset();
    ++layoutGeneration;
  }
  std::uint64_t layoutGeneration = 0;
  // Opened for repair (OpenOptions::repairIndex) with an index that cannot be opened: why,
  // and what can still be read of it.
  bool openForRepair = false;
  struct BrokenIndex {
    std::string problem;
    IndexSalvage salvage;
  };
  std::optional<BrokenIndex> brokenIndex;
  std::string repairNotice;  // what the opening repaired (Table::repairNotice)

  std::uint32_t recno = 0;
  bool bof = true;
  bool eof = true;
  std::vector<std::uint8_t> record;  // the current record; blank at EOF; see current()
  // The cursor came to the record in tag order and nothing has needed its bytes yet: they
  // are read on first use, and a field the tag's key holds as stored is read from the key.
  bool recordPending = false;
  std::vector<std::uint8_t> keyRecord;  // a blank record holding a field read from the key
  std::vector<std::uint8_t> blank;      // a blank record of this layout
  bool countsUp = false;                // some field is an autoincrement field
  Date headerDateOnDisk;

  // Records read ahead for navigation. In shared use they are trusted for a moment only;
  // go(), skip(0) and every write read the record afresh.
  struct ReadAhead {
    std::vector<std::uint8_t> bytes;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::uint32_t lastAsked = 0;  // the record asked for last, to tell a scan from a jump
    io::CoarseClock::time_point readAt;
  } ahead;
  std::vector<std::uint8_t> sourceRecord;  // the record a RecordSource handed out last
  std::vector<std::uint8_t> spare;         // buffer for the next record the cursor reads

  bool shared() const { return mode == OpenMode::Shared && !readOnly; }
  void setHeader(dbf::TableHeader newHeader);
  void openSidecars();
  // Opens the structural index when the header says there is one; `allowBroken`: an index too
  // damaged to open leaves brokenIndex set instead of throwing.
  void openIndex(bool allowBroken);
  IndexContext indexContext(const std::filesystem::path& indexPath,
                            const std::vector<Field>& fields) const;

  // Record count, re-read from the header (and clipped to the file size) in shared use.
  std::uint32_t refreshCount();
  std::uint64_t recordOffset(std::uint32_t n) const {
    return header.headerLength + std::uint64_t{n - 1} * header.recordLength;
  }
  std::uint64_t recordLockOffset(std::uint32_t n) const;
  std::uint64_t headerLockOffset() const;
  int appendLocksHeld = 0;  // AppendLock objects alive: appends need not take the header lock
  // Shared use: header.recordCount is the file's, since this handle appended last under the
  // AppendLock it still holds.
  bool countHeld = false;
  // The file size last seen in shared use: records only grow there (pack and zap need
  // exclusive use), so a count that fits it needs no new look at the size.
  std::uint64_t sizeSeen = 0;
  std::vector<std::uint8_t> spareRecord;  // storage an append builds its record in
  // Records first.. from the file into `out` (a whole number of records); short: Corrupt.
  void readRecords(std::uint32_t first, std::span<std::uint8_t> out) const;
  std::vector<std::uint8_t> readRecord(std::uint32_t n) const;  // from the file
  // Bytes [begin, begin + length) of the records `recnos` (in any order) into `out`, one after
  // another in that order: records next to each other in the file come in one read, records
  // near each other in one vectored read; a short read throws Corrupt naming the record
  // (record_reads.cpp).
  void readRecordsOf(std::span<const std::uint32_t> recnos, std::vector<std::uint8_t>& out,
                     std::size_t begin, std::size_t length) const;
  void cachedRecord(std::uint32_t n, std::vector<std::uint8_t>& out);  // through the read-ahead
  void recordWritten(std::uint32_t n, const std::vector<std::uint8_t>& bytes);
  void dropReadAhead() { ahead.count = 0; }
  RecordView view(const std::vector<std::uint8_t>& bytes) const { return {&header.fields, bytes}; }
  RecordSource recordSource();

  // The field of this name, exact first, then ignoring case. The search starts at field `from`
  // and wraps: values are mostly given in field order, so a caller naming several fields passes
  // the index after the last one found.
  const Field& fieldNamed(std::string_view name, std::size_t from = 0) const;
  bool hidden(const std::vector<std::uint8_t>& bytes) const;
  Value valueOf(const Field& field, const std::vector<std::uint8_t>& bytes) const;

  // The current record's bytes, read now if they are pending.
  const std::vector<std::uint8_t>& current();
  // Record bytes that hold `field` as the current record does: the current record, or while
  // it is pending and the current tag's key holds the field, a blank record with the field
  // copied from the key.
  const std::vector<std::uint8_t>& bytesFor(const Field& field);

  // Cursor moves (table_cursor.cpp).
  void load(std::uint32_t n, std::vector<std::uint8_t>&& bytes);
  void toEof();
  // A record a move found; `read`: its bytes are in the move's buffer, else they are pending
  // (a tag order step when deleted records are shown needs none).
  struct Found {
    std::uint32_t recno;
    bool read;
  };
  void arrive(const Found& found, std::vector<std::uint8_t>& bytes);
  std::optional<Found> visibleInOrder(std::optional<std::uint32_t> n, int direction,
                                      std::vector<std::uint8_t>& bytes);
  std::optional<Found> firstVisible(int direction, std::vector<std::uint8_t>& bytes);
  std::optional<Found> nextVisible(int direction, std::vector<std::uint8_t>& bytes);
  // goTop (direction 1) and goBottom (-1): the first visible record, or EOF and BOF both.
  void goEnd(int direction);

  // Writes (table_write.cpp).
  void requireWritable(const char* what) const;
  void requireExclusive(const char* what) const;
  void requireCurrent() const;
  // Writes record n and, when `change` is active, its tags' changes; a failure puts the
  // record back as `before`. A write whose changes cross a page of the file keeps the old record
  // in the undo file while it is written.
  void writeRecord(std::uint32_t n, const std::vector<std::uint8_t>& bytes,
                   const std::vector<std::uint8_t>& before, IndexChange& change);
  void touchHeaderDate();
  void writeDateAndCount(Date date, std::uint32_t count);  // header bytes 1..7
  // Exclusive use: appends keep the count and date in memory (header.recordCount,
  // headerDateOnDisk) while the header carries the mark of a count held in memory, set by the
  // first of them in one write; writeHeldCount() writes them and clears the mark in one write.
  bool countInMemory = false;
  void holdCountInMemory();
  void writeHeldCount();
  // Exclusive use: what the handle keeps in memory (the count, the memo file's next-free, index
  // pages) written to the files, so that they can be read or copied as a whole.
  void writeHeld();
  // Records from `first` on, with the end-of-file marker after them, in one write; `records`
  // is as it was afterwards.
  void writeRecordsAtEnd(std::uint32_t first, std::vector<std::uint8_t>& records);
  void writeHeaderByte(std::size_t offset, std::uint8_t value);
  using FieldValues = std::vector<std::pair<std::string, Value>>;
  // Memo fields among the values written, with the value each one gets.
  using MemoWrites = std::vector<std::pair<const Field*, const Value*>>;
  // Checks every value and encodes all but memo contents into `bytes`; `memos` gets the memo
  // fields among them.
  void encodeValues(const FieldValues& values, std::vector<std::uint8_t>& bytes,
                    MemoWrites& memos) const;
  MemoWrites memoWrites;  // the memo fields of the write in progress, its storage kept for the next
  // Stores the memos of a record that was `before` (changed ones in fresh blocks), pointing
  // `after` at them; a later failure leaves the new blocks unreferenced.
  void storeMemos(const MemoWrites& memos, const std::vector<std::uint8_t>& before,
                  std::vector<std::uint8_t>& after);
  void changeRecord(const FieldValues& values, std::optional<std::uint8_t> deletionFlag);
  // Appends a record of these values (none: a blank one) under the header lock.
  void append(const FieldValues& values);
  struct AutoCounter {
    std::size_t field;
    std::uint32_t next;  // the descriptor's value before the append took it
  };
  // Fills the autoincrement fields that `values` leaves out and moves every counter on.
  void takeAutoIncrements(const FieldValues& values, std::vector<std::uint8_t>& bytes,
                          std::vector<AutoCounter>& taken);
  // Puts the table back as it was with `count` records (after a failed append).
  void undoAppend(std::uint32_t count, const std::vector<AutoCounter>& taken);
  void restoreCounters(const std::vector<AutoCounter>& taken);  // as they were before `taken`
  void writeCounters(const std::vector<AutoCounter>& taken);    // their values in memory
  // Throws when the table cannot take record n (the file would pass its largest size).
  void requireRoomFor(std::uint32_t n) const;

  // An open append batch (AppendBatch): the records appended since it began, not yet written.
  struct PendingAppends {
    std::uint64_t serial = 0;  // tells one batch of this table from the next
    std::uint32_t countBefore = 0;
    std::vector<std::uint8_t> records;  // records countBefore + 1 on, in order
    std::vector<AutoCounter>
        counters;  // each autoincrement counter the batch moved, as it found it
  };
  std::optional<PendingAppends> batch;
  std::uint64_t batchesBegun = 0;
  void beginBatch();
  void appendToBatch(const FieldValues& values);
  void commitBatch();
  void dropBatch();
  // The table in memory ends after record `count` again; a cursor beyond it goes to EOF.
  void forgetRecordsAfter(std::uint32_t count);
  // Tag changes and rebuilds (index_repair.cpp). Runs `change` with the cursor in record
  // order, then goes back to the order it had while that tag exists.
  void keepingOrder(const std::function<void()>& change);
  void reindex();
  // Writes the broken index afresh from the definitions that can still be read; returns what
  // is lost, or throws when nothing is left to rebuild from.
  std::vector<std::string> rebuildBrokenIndex();

  // Whole-table rewrites (table_rewrite.cpp); `keep` false drops a record.
  void rewrite(const dbf::TableHeader& target, bool dropDeleted, bool dropAll, bool backups);
};

Date engineToday();

}  // namespace voltrell::engine
