/*
 * Supplies a table's records by number to code that knows only the path of its index.
 * recordsBeside picks the table's file name and wraps a reader in a callable without opening the
 * table; the first call opens it and takes the record count and sizes from its header, and later
 * calls compute a position and read one record. The calls share one file handle and one buffer, so
 * they must not overlap.
 */
#include "engine/cdx/table_records.h"

#include <memory>

#include "engine/cdx/page_bytes.h"
#include "engine/error.h"

namespace voltrell::engine::cdx {

namespace {

// The file system and the field list are borrowed and must outlive the source. A view handed out
// points into `record`, so the next read overwrites its bytes.
struct TableReader {
  FileSystem* fileSystem;
  std::filesystem::path path;
  const std::vector<Field>* fields;
  std::unique_ptr<File> file;
  std::uint32_t count = 0;
  std::uint32_t headerLength = 0;
  std::uint32_t recordLength = 0;
  std::vector<std::uint8_t> record;

  void readHeader() {
    if (!file) file = fileSystem->open(path, OpenFlags::ReadOnly);
    std::uint8_t head[12] = {};
    if (file->readAt(0, std::as_writable_bytes(std::span(head))) != sizeof head) {
      throw EngineError(ErrorKind::Corrupt, ErrorNumber::NotATable, "Table header is cut short",
                        path.string());
    }
    count = getLe32(head + 4);
    headerLength = getLe16(head + 8);
    recordLength = getLe16(head + 10);
    record.assign(recordLength, ' ');
  }

  bool read(std::uint32_t recno, RecordView& out) {
    if (recno == 1 || !file) readHeader();
    if (recno < 1 || recno > count) return false;
    // Records count from 1, and the product is 64 bits wide so that it cannot wrap: header length
    // 296, record length 50 and record 3 give 296 + 2 * 50 = 396.
    std::uint64_t at = headerLength + std::uint64_t{recno - 1} * recordLength;
    if (file->readAt(at, std::as_writable_bytes(std::span(record))) != record.size()) return false;
    out = RecordView{fields, record};
    return true;
  }
};

std::filesystem::path tableBeside(FileSystem& fileSystem, const std::filesystem::path& index) {
  std::string ext = index.extension().string();
  bool lower = !ext.empty() && ext[1] == 'c';
  std::filesystem::path first =
      std::filesystem::path(index).replace_extension(lower ? ".dbf" : ".DBF");
  if (fileSystem.exists(first)) return first;
  // The second spelling is returned unchecked, so a missing table shows only when the first read
  // opens it.
  return std::filesystem::path(index).replace_extension(lower ? ".DBF" : ".dbf");
}

}  // namespace

RecordSource recordsBeside(FileSystem& fileSystem, const std::filesystem::path& indexPath,
                           const std::vector<Field>* fields) {
  auto reader = std::make_shared<TableReader>();
  reader->fileSystem = &fileSystem;
  reader->path = tableBeside(fileSystem, indexPath);
  reader->fields = fields;
  return [reader](std::uint32_t recno, RecordView& out) { return reader->read(recno, out); };
}

}  // namespace voltrell::engine::cdx
