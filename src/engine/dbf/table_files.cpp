/*
 * Derives the paths of a table's companion files from the table's own path, checking the file
 * system only to settle the letter case of a sidecar's extension.
 */
#include "engine/dbf/table_files.h"

#include "engine/text_case.h"

namespace voltrell::engine::dbf {

bool isContainerPath(const std::filesystem::path& table) {
  return toUpper(table.extension().string()) == ".DBC";
}

std::filesystem::path sidecarPath(FileSystem& fs, const std::filesystem::path& table,
                                  Sidecar kind) {
  const bool container = isContainerPath(table);
  std::string ext;
  switch (kind) {
    case Sidecar::Memo:
      ext = container ? ".DCT" : ".FPT";
      break;
    case Sidecar::OldMemo:
      ext = ".DBT";
      break;
    case Sidecar::Index:
      ext = container ? ".DCX" : ".CDX";
      break;
    case Sidecar::TableBackup:
      ext = ".BAK";
      break;
    case Sidecar::MemoBackup:
      ext = ".TBK";
      break;
  }
  const std::string own = table.extension().string();
  // Only an extension that has letters, all of them small, counts as lower case: ".dbf" leads to
  // ".fpt", while ".Dbf", ".123" or no extension leads to ".FPT".
  const bool lowerCase = !own.empty() && own == toLower(own) && own != toUpper(own);
  std::filesystem::path preferred = table;
  preferred.replace_extension(lowerCase ? toLower(ext) : ext);
  if (fs.exists(preferred)) return preferred;
  std::filesystem::path other = table;
  other.replace_extension(lowerCase ? ext : toLower(ext));
  // With neither spelling on disk, the table's own case wins, so the result also serves for a file
  // yet to be created.
  return fs.exists(other) ? other : preferred;
}

std::filesystem::path stagingPath(const std::filesystem::path& file) {
  return std::filesystem::path(file.string() + ".new");
}

std::filesystem::path journalPath(const std::filesystem::path& table) {
  return std::filesystem::path(table.string() + ".journal");
}

}  // namespace voltrell::engine::dbf
