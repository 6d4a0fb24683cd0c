#pragma once
// A FileSystem for tests over the real one that keeps every state of a folder a kill of the
// process could leave: before each change it passes on (a write, an emptying open, a
// truncation, a rename or a removal) it copies every file of the folder into a new numbered
// folder; with `tornWrites`, also once with the first half of each write done.

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/file.h"

namespace voltrell::engine::testing {

class CrashPoints final : public FileSystem {
 public:
  // Watches the files directly in `folder`; the states go to numbered folders in `states`.
  CrashPoints(std::filesystem::path folder, std::filesystem::path states, bool tornWrites);

  void record(bool on) { recording_ = on; }  // states are kept only while recording
  const std::vector<std::filesystem::path>& states() const { return states_; }
  void keepState();  // copies the folder as it is now

  std::unique_ptr<File> open(const std::filesystem::path& path, OpenFlags flags) override;
  bool exists(const std::filesystem::path& path) override;
  void rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  void remove(const std::filesystem::path& path) override;
  void syncFolder(const std::filesystem::path& folder) override;

 private:
  class Watched;
  FileSystem& base_;
  std::filesystem::path folder_;
  std::filesystem::path statesFolder_;
  bool tornWrites_;
  bool recording_ = false;
  std::vector<std::filesystem::path> states_;
};

}  // namespace voltrell::engine::testing
