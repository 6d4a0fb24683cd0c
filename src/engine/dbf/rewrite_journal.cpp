/*
 * Writes, detects and replays the journal that makes a group of file renames count as one step.
 * commitRenames turns the list into text with encode, stores it under a temporary name, renames
 * that to the journal's name and only then moves the files. Later rewriteInterrupted looks for
 * leftovers, and recoverRewrite reads the journal back with decode, repeats the moves and clears
 * up. Both paths use performRenames, which can run again over a half-finished set.
 */
#include "engine/dbf/rewrite_journal.h"

#include <optional>
#include <sstream>
#include <string>

#include "engine/dbf/table_files.h"
#include "engine/error.h"
#include "engine/io/file_util.h"

namespace voltrell::engine::dbf {
namespace {

constexpr const char* kMagic = "voltrell rewrite 1";

std::filesystem::path tempJournal(const std::filesystem::path& table) {
  return std::filesystem::path(journalPath(table).string() + ".tmp");
}

// Every staging file a rewrite of `table` may leave, in any letter case of the extensions.
std::vector<std::filesystem::path> stagingCandidates(FileSystem& fs,
                                                     const std::filesystem::path& table) {
  std::vector<std::filesystem::path> files{stagingPath(table)};
  for (Sidecar kind : {Sidecar::Memo, Sidecar::Index, Sidecar::TableBackup, Sidecar::MemoBackup})
    files.push_back(stagingPath(sidecarPath(fs, table, kind)));
  return files;
}

std::string encode(const std::vector<Rename>& renames) {
  std::string text = std::string(kMagic) + "\n";
  for (const Rename& r : renames)
    text += r.from.filename().string() + "\t" + r.to.filename().string() + "\n";
  return text + "end " + std::to_string(renames.size()) + "\n";
}

// The renames of a complete journal; nothing when it is cut short or unreadable.
std::optional<std::vector<Rename>> decode(const std::string& text,
                                          const std::filesystem::path& folder) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kMagic) return std::nullopt;
  std::vector<Rename> renames;
  while (std::getline(in, line)) {
    if (line.rfind("end ", 0) == 0) {
      // The count exposes a cut: 12 renames close with "end 12", and a text that stops at "end 1"
      // no longer matches. With no end line at all the loop runs out and gives nothing.
      if (line.substr(4) != std::to_string(renames.size())) return std::nullopt;
      return renames;
    }
    auto tab = line.find('\t');
    if (tab == std::string::npos) return std::nullopt;
    renames.push_back({folder / line.substr(0, tab), folder / line.substr(tab + 1)});
  }
  return std::nullopt;
}

void performRenames(FileSystem& fs, const std::vector<Rename>& renames) {
  // A source that is gone was moved by an earlier run, so a repeat passes over it and goes on with
  // the rest.
  for (const Rename& r : renames)
    if (fs.exists(r.from)) fs.rename(r.from, r.to);
}

}  // namespace

void commitRenames(FileSystem& fs, const std::filesystem::path& table,
                   const std::vector<Rename>& renames) {
  const std::filesystem::path folder = table.parent_path();
  const std::string text = encode(renames);
  {
    auto file = fs.open(tempJournal(table), OpenFlags::CreateOrReplace);
    io::writeBytes(*file, 0,
                   std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    file->sync();
  }
  fs.syncFolder(folder);  // the staged files' names are durable before the commit
  // The journal takes its real name only after its bytes are synced. The folder is then synced
  // before the first file moves, and once more before the journal is removed, so the list outlasts
  // the moves it describes.
  fs.rename(tempJournal(table), journalPath(table));
  fs.syncFolder(folder);
  performRenames(fs, renames);
  fs.syncFolder(folder);
  fs.remove(journalPath(table));
}

bool rewriteInterrupted(FileSystem& fs, const std::filesystem::path& table) {
  if (fs.exists(journalPath(table)) || fs.exists(tempJournal(table))) return true;
  for (const auto& file : stagingCandidates(fs, table))
    if (fs.exists(file)) return true;
  return false;
}

void recoverRewrite(FileSystem& fs, const std::filesystem::path& table) {
  const std::filesystem::path journal = journalPath(table);
  if (fs.exists(journal)) {
    auto file = fs.open(journal, OpenFlags::ReadOnly);
    auto bytes = io::readBytes(*file, 0, 1 << 16);
    file.reset();
    auto renames = decode(std::string(bytes.begin(), bytes.end()), table.parent_path());
    if (renames) {
      performRenames(fs, *renames);
      fs.syncFolder(table.parent_path());
    }
    fs.remove(journal);
  }
  // Staged files go last: until the journal's renames are done they hold the new contents. Without
  // a complete journal nothing was moved, and they are dropped.
  fs.remove(tempJournal(table));
  for (const auto& staged : stagingCandidates(fs, table)) fs.remove(staged);
}

}  // namespace voltrell::engine::dbf
