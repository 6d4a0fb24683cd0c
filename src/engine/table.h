#pragma once
// A .DBF table of the 0x30 family (older dBase tables read as well), with its .FPT memo
// file and its structural .CDX index, behind one cursor. The table is opened shared or
// exclusive; in shared use every write takes the record (or append) lock for the moment of
// the write and the header is re-read wherever the end of the table matters.
// Every failure throws EngineError; a failed write leaves the files as they were.
// A table named NAME.DBC (any case) is a database container: its memo and index files are
// NAME.DCT and NAME.DCX instead of NAME.FPT and NAME.CDX, and create() sets header flag 0x04.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/field.h"
#include "engine/file.h"
#include "engine/value.h"

namespace voltrell::engine {

enum class OpenMode { Shared, Exclusive };

struct OpenOptions {
  OpenMode mode = OpenMode::Shared;
  // Files opened read-only; writes throw ReadOnly. A read-only opening always takes the
  // shared open lock (a read-only descriptor cannot hold an exclusive one).
  bool readOnly = false;
  FileSystem* fileSystem = nullptr;  // nullptr: FileSystem::real()
  // For the repair of a damaged structural index: a .CDX that cannot be opened (missing, cut
  // short, its directory or a tag header unreadable) does not stop the opening. The table
  // then has no tags until reindex() (exclusive use) writes the index afresh from the tag
  // definitions that can still be read; lost definitions make it throw IndexCorrupt naming
  // them, after rebuilding the rest. A healthy index opens as usual, and a dead writer's
  // in-flight mark is left for reindex() to clear (see repairNotice()).
  bool repairIndex = false;
};

struct CreateOptions {
  std::uint8_t codePageMark = 0x03;  // Windows 1252
  int memoBlockSize = 64;
  FileSystem* fileSystem = nullptr;
};

struct TagSpec {
  std::string name;        // up to 10 characters; stored upper case
  std::string expression;  // key expression, e.g. "ASSETNO+DTOS(EDATE)"
  std::string forClause;   // empty: every record
  bool descending = false;
  bool unique = false;
};

struct TagInfo {
  std::string name;
  std::string expression;
  std::string forClause;
  bool descending = false;
  bool unique = false;
  int keyLength = 0;
};

// Run-wide engine settings.
struct EngineSettings {
  bool hideDeleted = false;  // deleted records are skipped by navigation and seek
  // How long a write waits for a record, header or memo lock held by another user before
  // it fails with RecordInUse (non-blocking attempts with growing pauses in between).
  int lockWaitMilliseconds = 3000;
  // The date written into table headers; empty: the system clock's local date.
  std::function<Date()> today;
  // Told of every repair an opening makes (the text of Table::repairNotice()), e.g. for the
  // program's log.
  std::function<void(const std::string&)> repairLog;
};
EngineSettings& engineSettings();

class TableIndex;
class AppendBatch;
class AppendLock;

class Table {
 public:
  static std::unique_ptr<Table> create(const std::filesystem::path& path,
                                       const std::vector<FieldSpec>& fields,
                                       const CreateOptions& options = {});
  static std::unique_ptr<Table> open(const std::filesystem::path& path,
                                     const OpenOptions& options = {});
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // --- structure
  const std::filesystem::path& path() const;
  std::uint8_t version() const;
  std::uint8_t codePageMark() const;
  std::uint8_t flags() const;  // header byte 28
  Date lastUpdate() const;
  std::string containerBacklink() const;  // empty for a free table
  // Writes the 263-byte backlink (code-page bytes, NUL-padded; "" makes the table free).
  // Needs exclusive use; a name over 263 bytes throws InvalidArgument.
  void setContainerBacklink(std::string_view container);
  const std::vector<Field>& fields() const;         // includes the hidden _NullFlags, if any
  const Field& field(std::string_view name) const;  // any case; throws FieldNotFound
  bool hasField(std::string_view name) const;
  OpenMode mode() const;
  // What the opening repaired, or "": a program that died part-way through a change of the
  // records and tags leaves a mark in the index, and the next opening rebuilds the tags from the
  // records before anything reads them (src/engine/README.md, "Repair after a crash").
  const std::string& repairNotice() const;

  // --- cursor (record numbers are 1-based; at EOF recno() is recordCount() + 1)
  std::uint32_t recordCount();  // re-reads the header in shared use
  std::uint32_t recno() const;
  bool bof() const;
  bool eof() const;
  void goTop();
  void goBottom();
  void go(std::uint32_t recno);  // any record, deleted or not; throws when out of range
  void skip(std::int64_t count = 1);
  bool deleted() const;  // of the current record

  // --- field values of the current record
  Value get(std::string_view field) const;
  std::string text(std::string_view field) const;  // C padded; memo contents; "" at EOF
  Date date(std::string_view field) const;
  bool logical(std::string_view field) const;
  double number(std::string_view field) const;
  bool isNull(std::string_view field) const;
  RecordView record() const;  // bytes of the current record

  // --- writes (each one is written at once, under the record lock in shared use)
  // Appends a record holding these values (the others blank, autoincrement fields counted)
  // in one write of the record, its memos and every tag; the new record becomes current.
  void append(const std::vector<std::pair<std::string, Value>>& values);
  void appendBlank();  // append({})
  void replace(std::string_view field, const Value& value);
  void replace(const std::vector<std::pair<std::string, Value>>& values);  // one record write
  void deleteRecord();
  void recall();
  void pack();  // needs exclusive use
  void zap();   // needs exclusive use
  // Adds a field to the end of the record (exclusive use); keeps the old table as .BAK and
  // the old memo file as .TBK beside the new ones.
  void addField(const FieldSpec& field);

  // --- structural index
  std::vector<TagInfo> tags() const;
  void setOrder(std::string_view tag);  // "" = record order; tag name in any case
  std::string order() const;            // "" = record order
  // Exact or leading-part key in the current order's key bytes. Found: that record is
  // current and true is returned; not found: EOF and false.
  bool seek(std::string_view key);
  bool seek(const Value& key);  // encoded as the current order's key type
  bool seek(const std::string& key) { return seek(std::string_view(key)); }
  bool seek(const char* key) { return seek(std::string_view(key)); }
  // Tag changes and reindex need exclusive use: each writes a new index file beside the old
  // one and renames it into place, so a failure or a kill leaves the old index whole.
  void createTag(const TagSpec& tag);  // builds it from the records; replaces a same-named tag
  // Builds several tags at once from one pass over the records, in their order; none is
  // created when one of them cannot be.
  void createTags(const std::vector<TagSpec>& tags);
  void deleteTag(std::string_view tag);
  // Rebuilds every tag from the records, with key lengths that fit the expressions. A tag
  // whose keys cannot be computed keeps its definition without keys and is named in the error
  // thrown once the rest is rebuilt; an index file the header does not mark is taken in.
  void reindex();

 private:
  friend class AppendBatch;
  friend class AppendLock;
  friend class TableLock;
  friend class TagWalk;
  struct Impl;
  explicit Table(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Appends grouped into one write, as a transaction groups its inserts (exclusive use). While
// the batch is open, appends change the table in memory only: the cursor, seeks and reads see
// them, other writes are refused. commit() writes the new memo blocks in one write, the new
// records in another, then the header, then every index page the batch changed, once each. A
// batch that is destroyed without commit(), whose commit fails, or in which an append fails
// after its values were accepted, leaves the files as they were before it (a commit that
// fails after the memo write leaves those blocks unreferenced).
// The batch holds its records and changed index pages in memory until it ends, which must be
// before its table is closed.
class AppendBatch {
 public:
  explicit AppendBatch(Table& table);  // throws unless the table is open exclusively
  ~AppendBatch();
  AppendBatch(const AppendBatch&) = delete;
  AppendBatch& operator=(const AppendBatch&) = delete;
  void commit();

 private:
  bool open() const;  // this batch is the table's open one
  Table& table_;
  std::uint64_t serial_ = 0;
};

// Holds the table's append lock (the header lock that every append takes in shared use) until
// destroyed, so that no other opener appends meanwhile: a caller can read the table and then
// append a record that depends on what it read (the next number after the highest) with no
// other append in between. The holder's own appends go ahead; locks of one table nest. Taking
// it waits like every lock, then throws RecordInUse. In exclusive use it holds nothing.
class AppendLock {
 public:
  explicit AppendLock(Table& table);
  ~AppendLock();
  AppendLock(const AppendLock&) = delete;
  AppendLock& operator=(const AppendLock&) = delete;

 private:
  Table& table_;
};

// Holds the whole table against writers until destroyed: the lock over every record lock and
// the header lock, which writers of other openers take before each change, so the table, its
// memo and its index can be read as one consistent state meanwhile (readers go on). Taking
// it waits like every lock for writes in progress to end, then throws RecordInUse. In
// exclusive use it holds nothing, and writes what the handle keeps in memory (the record
// count, the memo file's next-free, index pages) so that the files are whole.
class TableLock {
 public:
  explicit TableLock(Table& table);
  ~TableLock();
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;

 private:
  Table& table_;
};

}  // namespace voltrell::engine
