#pragma once
// Before-images of record writes whose changes cross a 4 KiB page of the table file. The kernel
// copies a write into the file page by page and stops between pages for a fatal signal, so a
// process killed inside such a write can leave a record half old, half new; a write inside one page
// is whole or not done at all. Before a write whose changed bytes lie on two pages the old record
// goes into a slot of NAME.DBF.undo (a file other tools ignore), locked for as long as the slot is
// filled; the next opening that finds a filled slot whose lock is free puts the old record back.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "engine/file.h"

namespace voltrell::engine::dbf {

struct TableHeader;

std::filesystem::path undoPath(const std::filesystem::path& table);

// Whether writing `after` over `before` at `offset` changes bytes on two pages: only then can
// a write stopped between pages leave a record that is neither.
bool changeCrossesPage(std::uint64_t offset, std::span<const std::uint8_t> before,
                       std::span<const std::uint8_t> after);

// Holds record `recno`'s old bytes in its slot from construction until done() (or the
// destructor), which empties the slot once the record is whole on disk again. In shared use the
// slot is locked meanwhile; in exclusive use no other handle can look at it.
class RecordUndo {
 public:
  RecordUndo(File& undo, std::uint32_t recno, std::span<const std::uint8_t> before, bool shared,
             const std::filesystem::path& table);
  ~RecordUndo();
  RecordUndo(const RecordUndo&) = delete;
  RecordUndo& operator=(const RecordUndo&) = delete;
  void done();

 private:
  void unlock();
  File* undo_;
  std::uint64_t slot_;
  bool locked_;
};

// Opens (creating when missing) the undo file of `table`.
std::unique_ptr<File> openUndoFile(FileSystem& fs, const std::filesystem::path& table);

// Puts back the records of dead writers' filled slots, under each slot's lock, and empties the
// slots; returns how many records were put back. Nothing happens without an undo file.
std::uint32_t restoreTornRecords(FileSystem& fs, const std::filesystem::path& table,
                                 const TableHeader& header);

}  // namespace voltrell::engine::dbf
