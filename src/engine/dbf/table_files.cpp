#include "engine/dbf/table_files.h"

#include <algorithm>
#include <cctype>

namespace voltrell::engine::dbf {
namespace {

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

bool isContainerPath(const std::filesystem::path& table) {
  return upper(table.extension().string()) == ".DBC";
}

std::filesystem::path sidecarPath(FileSystem& fs, const std::filesystem::path& table, Sidecar kind) {
  const bool container = isContainerPath(table);
  std::string ext;
  switch (kind) {
    case Sidecar::Memo: ext = container ? ".DCT" : ".FPT"; break;
    case Sidecar::OldMemo: ext = ".DBT"; break;
    case Sidecar::Index: ext = container ? ".DCX" : ".CDX"; break;
    case Sidecar::TableBackup: ext = ".BAK"; break;
    case Sidecar::MemoBackup: ext = ".TBK"; break;
  }
  const std::string own = table.extension().string();
  const bool lowerCase = !own.empty() && own == lower(own) && own != upper(own);
  std::filesystem::path preferred = table;
  preferred.replace_extension(lowerCase ? lower(ext) : ext);
  if (fs.exists(preferred)) return preferred;
  std::filesystem::path other = table;
  other.replace_extension(lowerCase ? ext : lower(ext));
  return fs.exists(other) ? other : preferred;
}

std::filesystem::path stagingPath(const std::filesystem::path& file) {
  return std::filesystem::path(file.string() + ".new");
}

std::filesystem::path journalPath(const std::filesystem::path& table) {
  return std::filesystem::path(table.string() + ".journal");
}

}  // namespace voltrell::engine::dbf
