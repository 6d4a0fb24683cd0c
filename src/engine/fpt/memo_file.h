#pragma once
// A table's memo file (.FPT, or the older .DBT read only): reads memo blocks with every
// pointer and length checked against the file, and stores every changed value in fresh
// blocks at next-free (under the allocation lock in shared use; in exclusive use the
// header's next-free is written at flush or close), never over blocks a record points at.
// Damage throws MemoCorrupt naming the file and the fault.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/file.h"

namespace voltrell::engine::fpt {

enum class Dialect { Fpt, Dbt };

struct MemoBlock {
  std::uint32_t type = 0;
  std::string data;
};

class MemoFile {
 public:
  static constexpr std::size_t kFirstRead = 504;  // memo bytes read with the block header
  static constexpr std::size_t kChunkSize = 32 * 1024;
  static constexpr std::chrono::milliseconds kSharedChunkLife{50};

  static std::unique_ptr<MemoFile> open(FileSystem& fs, const std::filesystem::path& path,
                                        bool readOnly, bool shared, Dialect dialect);
  // A new empty .FPT (replacing any file of that name). Block sizes 1..32 mean units of 512.
  static std::unique_ptr<MemoFile> create(FileSystem& fs, const std::filesystem::path& path,
                                          int blockSize, bool shared);

  MemoBlock read(std::uint32_t block);
  // Stores `data` for a record whose memo was at `oldBlock` (0: none); returns the block
  // now holding it: `oldBlock` when it holds this value already, 0 for empty data, else new
  // blocks at next-free. The old blocks stay as they are until the record no longer points
  // at them (they are dead space then, until a pack), so a record whose write fails or is cut
  // short keeps a whole memo.
  std::uint32_t store(std::string_view data, std::uint32_t type, std::uint32_t oldBlock);

  ~MemoFile();
  MemoFile(const MemoFile&) = delete;
  MemoFile& operator=(const MemoFile&) = delete;

  std::uint32_t blockSize() const { return blockSize_; }
  const std::filesystem::path& path() const { return path_; }
  void flush();  // writes a next-free that exclusive use keeps in memory
  void sync();

  // Exclusive use: new blocks stay in memory, readable, until writeHeld() puts them into the
  // file in one write, or dropHeld() forgets them (next-free goes back).
  void holdAppends();
  void writeHeld();
  void dropHeld();

 private:
  MemoFile(std::unique_ptr<File> file, std::filesystem::path path, std::uint32_t blockSize,
           bool shared, bool readOnly, Dialect dialect);
  MemoBlock readDbt(std::uint32_t block, std::uint64_t size);
  std::vector<std::uint8_t> readCached(std::uint64_t offset, std::size_t count);
  bool holds(std::uint32_t block, std::uint32_t type, std::string_view data);
  std::uint32_t nextFree();
  void writeNextFree(std::uint32_t next);
  // Raises next-free to the file's end when a writer was killed before writing it.
  void settleNextFree();
  std::uint32_t append(const std::vector<std::uint8_t>& image, std::uint32_t blocks);
  void writeImage(std::uint64_t offset, const std::vector<std::uint8_t>& image);
  [[noreturn]] void corrupt(const std::string& what) const;

  std::unique_ptr<File> file_;
  std::filesystem::path path_;
  std::uint32_t blockSize_;
  bool shared_;
  bool readOnly_;
  Dialect dialect_;
  // The last stretch of the file read, serving the memos that follow (short-lived in shared use).
  struct Chunk {
    std::uint64_t offset = 0;
    std::vector<std::uint8_t> bytes;
    std::chrono::steady_clock::time_point readAt;
  } chunk_;
  std::vector<std::uint8_t> image_;   // the blocks store() writes, its storage kept for the next
  std::uint64_t knownSize_ = 0;       // file size at the last look; files only grow
  std::uint32_t cachedNextFree_ = 0;  // exclusive use: next-free as last stored, 0 unknown
  bool headerBehind_ = false;         // cachedNextFree_ not yet in the header
  struct Held {
    std::uint32_t first = 0;  // the block the held bytes start at
    std::vector<std::uint8_t> bytes;
    bool headerBehind = false;  // as it was when the holding began
  };
  std::optional<Held> held_;
};

}  // namespace voltrell::engine::fpt
