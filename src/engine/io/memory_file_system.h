#pragma once
// A FileSystem held in memory, for fuzzing and fast tests: files are byte buffers keyed by
// their normalised path. An open handle keeps its file's bytes even after a rename or
// removal, and byte-range locks conflict between handles as open-file-description locks do
// (a handle's locks go when it is closed). Errors are the engine's, naming the file.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/file.h"

namespace voltrell::engine::io {

class MemoryFileSystem final : public FileSystem {
 public:
  MemoryFileSystem();
  ~MemoryFileSystem() override;

  // Puts a file with these bytes at `path`, replacing any file there.
  void add(const std::filesystem::path& path, std::vector<std::uint8_t> bytes);
  // The bytes of the file at `path`; throws NotFound when there is none.
  std::vector<std::uint8_t> bytes(const std::filesystem::path& path) const;

  std::unique_ptr<File> open(const std::filesystem::path& path, OpenFlags flags) override;
  bool exists(const std::filesystem::path& path) override;
  void rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  void remove(const std::filesystem::path& path) override;
  void syncFolder(const std::filesystem::path& folder) override;

  struct Node;

 private:
  std::map<std::string, std::shared_ptr<Node>> files_;
  std::uint64_t nextOwner_ = 1;
};

}  // namespace voltrell::engine::io
