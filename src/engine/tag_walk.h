#pragma once
// A walk through a table in a tag's order, or in record order, a block at a time: each call
// of next() hands out a block of (key, record number) pairs, towards the end of the order or
// towards its top. In tag order a block gathers index leaves: up to 256 KiB of keys for a walk
// that needs keys alone, and up to about 4 MiB of keys and record bytes for one that reads
// records, so that those records lie close enough in the file to come in long reads. In record
// order a block is a run of records. Deleted records are left out
// while engineSettings().hideDeleted is set, as the cursor leaves them out; a FOR clause leaves
// records out of the tag itself. Keys view a buffer the walk owns, valid until the next call.
// The records of a block are read when first asked for, in as few reads as their record
// numbers allow. Before each block the walk checks the index for changes by other users and
// finds its place again from the last entry it handed out. It leaves the table's cursor alone, and
// must end before its table is closed; once the table is rewritten (pack, zap, adding a field)
// the walk throws, while after a reindex it goes on from its place.
// Failures throw EngineError.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>

#include "engine/field.h"
#include "engine/table.h"

namespace voltrell::engine {

class TagWalk {
 public:
  // `tag` in any case; "" walks in record order (with empty keys). Throws TagNotFound.
  TagWalk(Table& table, std::string_view tag, bool forward = true);
  ~TagWalk();
  TagWalk(const TagWalk&) = delete;
  TagWalk& operator=(const TagWalk&) = delete;

  // Where the next block starts: the first entry in the walk's direction (the default); the
  // first whose key reaches `key`, a leading part of the tag's key bytes as Table::seek takes
  // it (tag order only); or the record's own entry, or where it would be when the index lacks
  // it (a FOR clause leaves it out, or the index disagrees with the table).
  void fromEnd();
  void fromKey(std::string_view key);
  void fromRecord(std::uint32_t recno);

  // The next block, of at most `most` entries; false when the walk is over.
  bool next(std::size_t most = SIZE_MAX);
  std::size_t size() const;
  std::string_view key(std::size_t i) const;
  std::uint32_t recno(std::size_t i) const;
  std::span<const std::uint32_t> recnos() const;
  // The record of entry i (all of the block's records are read at the first call).
  RecordView record(std::size_t i);
  // The stored bytes of `field` in entry i: from the key when the tag's key holds the field as
  // stored, so that no record is read, else from the record.
  std::span<const std::uint8_t> stored(std::size_t i, const Field& field);
  // The fields (of this table) that stored() will be asked for: while nothing needs a block's
  // whole records, only the stretch of each record from the first of these fields (from the
  // deletion flag while deleted records are hidden) to the end of the last is read for them,
  // and none when the key holds them all. Blocks are sized for these stretches, so a record()
  // after readOnly() reads more than a block was sized for. An empty list reads whole records
  // again.
  void readOnly(std::initializer_list<const Field*> fields);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace voltrell::engine
