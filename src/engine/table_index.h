#pragma once
// What a table needs of its structural index (internal to the engine). The .CDX code
// implements it; the table calls it on every write and delegates ordered navigation to it.
// Record numbers are 1-based. Key bytes are those of the tag (already encoded).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/field.h"
#include "engine/table.h"

namespace voltrell::engine {

// Visits records 1..count in record order for a rebuild; returns false past the last.
using RecordSource = std::function<bool(std::uint32_t recno, RecordView& out)>;

// The record a step in tag order starts from, read only when the tag needs its key.
using RecordFetch = std::function<RecordView()>;

// A walk through one tag's order a leaf at a time, in the order a cursor visits the tag
// (forward) or against it. It keeps its own place: the last entry it handed out, and the leaf
// after it while the index is unchanged; a change (by this handle or another process) makes it
// find its place again from that entry. It must end before its table is closed.
class TagLeafWalk {
 public:
  virtual ~TagLeafWalk() = default;
  // Where the next block starts: the first entry in the walk's direction; the first whose key
  // reaches `key` (a leading part, as a seek takes it); or the record's entry, or where it
  // would be when the tag lacks it (the FOR clause leaves it out, or the index disagrees).
  virtual void fromEnd() = 0;
  virtual void fromKey(std::string_view key) = 0;
  virtual void fromRecord(std::uint32_t recno, const RecordView& record) = 0;
  // Replaces `keys` (keyLength bytes each, one after another) and `recnos` with the entries
  // from the walk's place to the end of their leaf, or with `acrossLeaves` on through the
  // leaves after it, at most `most` of them, all from one state of the index; false, both
  // empty, when the walk is over.
  virtual bool next(std::string& keys, std::vector<std::uint32_t>& recnos,
                    std::size_t most = SIZE_MAX, bool acrossLeaves = false) = 0;
};

// One tag's order. Positions are (record); the cursor asks for the record before or after
// a record, which the index finds from that record's current key.
class TagOrder {
 public:
  virtual ~TagOrder() = default;
  virtual const TagInfo& info() const = 0;
  // Key of a record under this tag (keyLength bytes), or nothing when the FOR clause
  // excludes the record.
  virtual std::optional<std::string> keyOf(const RecordView& record) const = 0;
  virtual std::optional<std::uint32_t> first() = 0;
  virtual std::optional<std::uint32_t> last() = 0;
  // Neighbours in tag order of the entry (keyOf(record), recno). A step from the entry the
  // tag handed out last needs no record.
  virtual std::optional<std::uint32_t> after(std::uint32_t recno, const RecordFetch& record) = 0;
  virtual std::optional<std::uint32_t> before(std::uint32_t recno, const RecordFetch& record) = 0;
  std::optional<std::uint32_t> after(std::uint32_t recno, const RecordView& record) {
    return after(recno, [&] { return record; });
  }
  std::optional<std::uint32_t> before(std::uint32_t recno, const RecordView& record) {
    return before(recno, [&] { return record; });
  }
  // First entry whose key starts with `key` (a key shorter than keyLength matches a
  // leading part), in the order a cursor visits the tag (descending tags reversed).
  virtual std::optional<std::uint32_t> seek(std::string_view key) = 0;
  // Encodes a typed value as this tag's key bytes (dates and numbers of bare D/N keys).
  virtual std::string encodeKey(const Value& value) const = 0;
  // Where the key holds `field`'s bytes as stored (a character field taken whole), if it
  // does: such a field can be read from the key without reading the record.
  virtual std::optional<std::size_t> keyOffsetOf(const Field& field) const = 0;
  // The key of the entry the tag handed out last, when that entry is for `recno`.
  virtual std::optional<std::string_view> handedOutKey(std::uint32_t recno) const = 0;
  // A walk of the tag a leaf at a time, from its first entry in the direction chosen.
  virtual std::unique_ptr<TagLeafWalk> walk(bool forward) = 0;
};

class TableIndex {
 public:
  virtual ~TableIndex() = default;
  virtual std::vector<TagInfo> tags() const = 0;
  virtual TagOrder& tag(std::string_view name) = 0;  // any case; throws TagNotFound

  // Keeps every tag in step with a record write.
  virtual void recordAppended(std::uint32_t recno, const RecordView& record) = 0;
  virtual void recordReplaced(std::uint32_t recno, const RecordView& before,
                              const RecordView& after) = 0;
  // Whether writing `after` over `before` changes the key of any tag (a write that changes
  // none leaves the index alone). Reads nothing: tags change only in exclusive use.
  virtual bool keysDiffer(const RecordView& before, const RecordView& after) = 0;

  // A change of records and tags: the record writes and the index updates of one change go
  // between beginChange() and endChange(true) (or endChange(false) once the change is undone),
  // with the index's in-flight mark set throughout and, in shared use, the index lock held.
  virtual void beginChange() = 0;
  virtual void endChange(bool commit) = 0;

  // Holds back the page writes of the record changes that follow: endBatch(true) writes
  // every page they changed once, endBatch(false) puts the index back as it was. Nothing is
  // written before the commit, which runs as a change (beginChange) around endBatch(true).
  virtual void beginBatch() = 0;
  virtual void endBatch(bool commit) = 0;
  // Writes the pages that exclusive use keeps in memory, before the file is copied.
  virtual void writeDeferred() = 0;

  // Tag changes and rebuilds that rewrite pages of other tags: with a replacement path in the
  // context they work on a new file there, synced and renamed over the index once complete,
  // so that a failure or a kill leaves the old index whole; else in the file itself.
  // Several tags are built from one pass over the records, on the machine's cores, and go into
  // the index in one rewrite, in their order (a later one replaces an earlier of its name).
  virtual void createTags(const std::vector<TagSpec>& specs, const RecordSource& records) = 0;
  virtual void deleteTag(std::string_view name) = 0;
  // Rebuilds every tag from the records (after pack, zap, or as the repair of a damaged index),
  // each with a key length that fits its expression (a stale one in its header is replaced).
  // Returns the tags whose keys cannot be
  // computed, each as "tag NAME (why)"; they keep their definitions and hold no keys.
  virtual std::vector<std::string> rebuild(const RecordSource& records) = 0;
};

struct IndexContext {
  FileSystem* fileSystem = nullptr;
  std::filesystem::path path;                  // NAME.CDX beside the table
  const std::vector<Field>* fields = nullptr;  // the table's layout (stable while open)
  OpenMode mode = OpenMode::Shared;
  bool readOnly = false;
  // The table's code page mark (header byte 29): UPPER() and LOWER() in keys map by its page.
  std::uint8_t codePageMark = 0x03;
  // Where a new version of the file is built before it is renamed over `path` (exclusive use;
  // empty: changes are made in the file itself, as in shared use or on a staging copy).
  std::filesystem::path replacement;
  // A file that is renamed into place only once it is complete (a kill leaves it for the next
  // opening to remove): it carries no in-flight mark.
  bool staging = false;
};

// Opens an existing structural index. Implemented by the .CDX code.
std::unique_ptr<TableIndex> openStructuralIndex(const IndexContext& context);
// Writes a new index at context.path holding `tags`, built together from one pass over the
// records, and opens it. Like writeStructuralIndex it is staged and renamed into place once
// whole, but a tag that cannot be built throws and leaves the file that was there.
std::unique_ptr<TableIndex> createStructuralIndex(const IndexContext& context,
                                                  const std::vector<TagSpec>& tags,
                                                  const RecordSource& records);
// Writes a new index at context.path holding `tags` built from the records (at the
// replacement path first, then renamed into place: a failure leaves the file that was
// there). Returns the tags that cannot be built, each as "tag NAME (why)".
std::vector<std::string> writeStructuralIndex(const IndexContext& context,
                                              const std::vector<TagSpec>& tags,
                                              const RecordSource& records);

// What can still be read of a structural index too damaged to open: the definitions of its
// tags in creation order, and what is lost ("the index file", "the tag directory",
// "tag NAME"; a tag of another collation than MACHINE counts as lost).
struct IndexSalvage {
  std::vector<TagSpec> tags;
  std::vector<std::string> lost;
};
IndexSalvage salvageStructuralIndex(const IndexContext& context);

// Whether a writer died part-way through a change of the records and tags of the index at
// `indexPath`: its in-flight mark is set and no live writer holds the index lock. The caller
// holds the table's open lock, so no writer in exclusive use is alive. No file: no mark.
bool deadWriterMark(FileSystem& fs, const std::filesystem::path& indexPath);

}  // namespace voltrell::engine
