/*
 * Wraps each file it opens in a Watched, which passes calls to the real file but asks its owner to
 * copy the folder before the contents change. Renames, removals and emptying opens are recorded by
 * CrashPoints itself. Copies are made only while recording is on. The wrappers refer back to their
 * owner, so it must outlive the files it opened.
 */
#include "support/crash_points.h"

#include <string>

namespace voltrell::engine::testing {

class CrashPoints::Watched final : public File {
 public:
  Watched(std::unique_ptr<File> base, CrashPoints& owner) : base_(std::move(base)), owner_(owner) {}

  std::size_t readAt(std::uint64_t offset, std::span<std::byte> buffer) override {
    return base_->readAt(offset, buffer);
  }
  void writeAt(std::uint64_t offset, std::span<const std::byte> data) override {
    owner_.keepState();
    // A torn write of 512 bytes keeps the state with the first 256 in place; the full write then
    // goes over them. A single byte cannot be torn.
    if (owner_.tornWrites_ && data.size() > 1) {
      base_->writeAt(offset, data.first(data.size() / 2));
      owner_.keepState();
    }
    base_->writeAt(offset, data);
  }
  std::uint64_t size() override { return base_->size(); }
  void truncate(std::uint64_t size) override {
    owner_.keepState();
    base_->truncate(size);
  }
  void sync() override { base_->sync(); }
  bool tryLock(std::uint64_t offset, std::uint64_t length, LockType type) override {
    return base_->tryLock(offset, length, type);
  }
  void unlock(std::uint64_t offset, std::uint64_t length) override {
    base_->unlock(offset, length);
  }

 private:
  std::unique_ptr<File> base_;
  CrashPoints& owner_;
};

CrashPoints::CrashPoints(std::filesystem::path folder, std::filesystem::path states,
                         bool tornWrites)
    : base_(FileSystem::real()),
      folder_(std::move(folder)),
      statesFolder_(std::move(states)),
      tornWrites_(tornWrites) {}

void CrashPoints::keepState() {
  if (!recording_) return;
  // Numbered by the states kept so far, from 0, so folder names follow the order of the changes.
  const auto state = statesFolder_ / std::to_string(states_.size());
  std::filesystem::create_directories(state);
  for (const auto& entry : std::filesystem::directory_iterator(folder_))
    if (entry.is_regular_file())
      std::filesystem::copy_file(entry.path(), state / entry.path().filename());
  states_.push_back(state);
}

std::unique_ptr<File> CrashPoints::open(const std::filesystem::path& path, OpenFlags flags) {
  // CreateNew counts as a change only when it really adds a file.
  if (flags == OpenFlags::CreateOrReplace || (flags == OpenFlags::CreateNew && !base_.exists(path)))
    keepState();
  return std::make_unique<Watched>(base_.open(path, flags), *this);
}

bool CrashPoints::exists(const std::filesystem::path& path) { return base_.exists(path); }

void CrashPoints::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  keepState();
  base_.rename(from, to);
}

void CrashPoints::remove(const std::filesystem::path& path) {
  // Removing a file that is not there changes nothing, so no state is kept.
  if (base_.exists(path)) keepState();
  base_.remove(path);
}

void CrashPoints::syncFolder(const std::filesystem::path& folder) { base_.syncFolder(folder); }

}  // namespace voltrell::engine::testing
