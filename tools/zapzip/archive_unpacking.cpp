/*
 * Unpacks an archive in stages, so that a refused or damaged entry stops the run before any file
 * reaches its final place. Entries are first planned and vetted, then unpacked under their index
 * numbers into a staging folder inside the target; next the destination folders are made and
 * checked, and last the files are renamed into them. Below the target, destinations are reached
 * through folder descriptors opened one step at a time, so links there are not followed.
 * Destructors close the archive and the descriptors and remove the staging folder when a stage
 * throws.
 */
#include "archive_unpacking.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "entry_names.h"
#include "zip_failure.h"

namespace voltrell::zapzip {
namespace fs = std::filesystem;
namespace {

// What later stages need of a vetted entry. The index both reads the data and names the staged
// file; the size is the archive's claim, which stageFile holds the real data to.
struct PlannedEntry {
  zip_uint64_t index = 0;
  EntryPath target;
  std::uint64_t size = 0;
  time_t modified = 0;
};

std::string systemError() { return std::strerror(errno); }

class Archive {
 public:
  explicit Archive(const std::string& path) : path_(path) {
    int code = 0;
    // ZIP_CHECKCONS makes libzip compare the archive's headers with each other and refuse to open
    // it when they disagree.
    zip_ = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (zip_ == nullptr) {
      zip_error_t error;
      zip_error_init_with_code(&error, code);
      std::string why = zip_error_strerror(&error);
      zip_error_fini(&error);
      // These two codes get plainer words than libzip's own text; other codes keep theirs.
      if (code == ZIP_ER_NOZIP) why = "not a zip archive, or cut short";
      if (code == ZIP_ER_EXISTS) why = "an entry is named twice";
      throw ZipFailure(path + ": cannot be opened: " + why);
    }
  }
  // The archive is only read, so it is discarded, not closed with a write.
  ~Archive() { zip_discard(zip_); }
  // A copy would discard the same handle a second time.
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  zip_t* zip() const { return zip_; }
  const std::string& path() const { return path_; }
  std::string error() const { return zip_error_strerror(zip_get_error(zip_)); }

 private:
  std::string path_;
  zip_t* zip_ = nullptr;
};

// The file type that the entry's Unix attributes give (0 when it gives none).
mode_t unixFileType(const Archive& archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive.zip(), index, 0, &system, &attributes) != 0) {
    throw ZipFailure(archive.path() + ": " + archive.error());
  }
  // Only entries marked as made on Unix carry a mode, in the upper 16 bits. For attributes
  // 0xA1FF0000 the shift gives 0xA1FF and the mask leaves 0xA000, the type of a symbolic link.
  return system == ZIP_OPSYS_UNIX ? static_cast<mode_t>(attributes >> 16) & S_IFMT : 0;
}

PlannedEntry plannedEntry(const Archive& archive, zip_uint64_t index) {
  zip_stat_t stat;
  if (zip_stat_index(archive.zip(), index, 0, &stat) != 0) {
    throw ZipFailure(archive.path() + ": " + archive.error());
  }
  const std::string name = stat.name != nullptr ? stat.name : "";
  // Every call throws, so the checks below read as a list and a later one can rely on the earlier
  // ones.
  const auto refuse = [&](const std::string& why) {
    throw ZipFailure(archive.path() + ": entry \"" + name + "\" " + why);
  };
  PlannedEntry entry{index, {}, stat.size, stat.mtime};
  try {
    // entryPath knows only the name, so its message is thrown again with the archive's path in
    // front.
    entry.target = entryPath(name);
  } catch (const ZipFailure& failure) {
    throw ZipFailure(archive.path() + ": " + failure.what());
  }
  const mode_t type = unixFileType(archive, index);
  if (type == S_IFLNK) refuse("is a link");
  // Type 0 passes, because entries from other systems give no Unix type; the target then stays as
  // entryPath set it.
  if (type != 0 && type != S_IFREG && type != S_IFDIR) refuse("is not a plain file or folder");
  if (type == S_IFDIR) entry.target.directory = true;
  // Folders are skipped when files are staged, so data in one would otherwise vanish without a
  // message.
  if (entry.target.directory && stat.size != 0) refuse("is a folder that claims to hold data");
  if (stat.encryption_method != ZIP_EM_NONE) refuse("is encrypted");
  if (!zip_compression_method_supported(stat.comp_method, 0)) refuse("uses an unknown method");
  // Limits the claimed size; since stageFile refuses data beyond the claim, the limit holds for
  // the unpacked bytes too.
  if (stat.size > kMaxEntrySize) {
    refuse("claims " + std::to_string(stat.size) + " bytes, more than any file of a database");
  }
  return entry;
}

// Refuses a path given twice (letter case ignored) and a file that is also a folder's name.
void refuseClashes(const std::string& archivePath, const std::vector<PlannedEntry>& entries) {
  std::map<std::string, bool> named;  // comparable path -> is a folder
  std::set<std::string> folders;      // every folder that some path lies in
  for (const PlannedEntry& entry : entries) {
    const std::string path = comparablePath(entry.target.path);
    // emplace does not overwrite, so a false result means an earlier entry has the same comparable
    // path. A folder entry given twice is refused as well.
    if (!named.emplace(path, entry.target.directory).second) {
      throw ZipFailure(archivePath + ": \"" + entry.target.path + "\" is named twice");
    }
    // Collects the folders above the path, not the path itself: "a/b/c" adds "a" and "a/b".
    for (std::size_t slash = path.find('/'); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
      folders.insert(path.substr(0, slash));
    }
  }
  // Runs after all paths are gathered, because the file "a" may come before or after "a/b" in the
  // archive. A folder entry "a" together with "a/b" is fine.
  for (const auto& [path, directory] : named) {
    if (!directory && folders.count(path) != 0) {
      throw ZipFailure(archivePath + ": \"" + path + "\" is both a file and a folder");
    }
  }
}

std::vector<PlannedEntry> plannedEntries(const Archive& archive) {
  const zip_int64_t count = zip_get_num_entries(archive.zip(), 0);
  // The count is signed, so it is tested here before the casts to unsigned below.
  if (count <= 0) throw ZipFailure(archive.path() + ": holds no files");
  if (static_cast<std::uint64_t>(count) > kMaxEntries) {
    throw ZipFailure(archive.path() + ": holds " + std::to_string(count) + " entries, too many");
  }
  std::vector<PlannedEntry> entries;
  for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index) {
    entries.push_back(plannedEntry(archive, index));
  }
  // Clashes show only between entries, so this needs the whole list.
  refuseClashes(archive.path(), entries);
  return entries;
}

// The nearest folder at or above `folder` that exists, where the free space is measured.
fs::path existingFolder(fs::path folder) {
  std::error_code error;
  // A relative path is made absolute first; climbing from "new/sub" would otherwise end at an
  // empty path instead of a real folder.
  folder = fs::absolute(folder, error);
  // The root is its own parent, which is what the last test stops at.
  while (!fs::exists(folder, error) && folder.has_parent_path() && folder != folder.parent_path()) {
    folder = folder.parent_path();
  }
  return folder;
}

void refuseBeyondFreeSpace(const std::string& archivePath, const std::string& folder,
                           const std::vector<PlannedEntry>& entries) {
  std::uint64_t total = 0;
  for (const PlannedEntry& entry : entries) total += entry.size;
  struct statvfs space;
  // When the space cannot be measured the check is left out; a full disk then shows as a write
  // error while staging.
  if (statvfs(existingFolder(folder).c_str(), &space) != 0) return;
  // f_bavail counts the blocks open to ordinary users in units of f_frsize: 1000 blocks of 4096
  // bytes give 4096000. Widening first keeps the product in 64 bits.
  const std::uint64_t free = std::uint64_t{space.f_bavail} * space.f_frsize;
  if (total > free) {
    throw ZipFailure(archivePath + ": its files need " + std::to_string(total) + " bytes, " +
                     folder + " has " + std::to_string(free) + " free");
  }
}

// Sole owner of a descriptor, with -1 for none. Declaring the moves leaves it without copies, so
// each descriptor is closed once.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    // The old descriptor passes to the other object, whose destructor closes it.
    std::swap(fd_, other.fd_);
    return *this;
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Opens (making when missing) each folder step of `steps` below `base`, refusing links.
FileDescriptor openFolderSteps(int base, const std::string& steps, const std::string& shown) {
  // Works on a duplicate, so the caller's descriptor stays open. With empty steps the loop does
  // not run and the result stands for the base folder itself.
  FileDescriptor current(::dup(base));
  std::size_t start = 0;
  while (start < steps.size()) {
    std::size_t end = steps.find('/', start);
    if (end == std::string::npos) end = steps.size();
    const std::string step = steps.substr(start, end - start);
    // EEXIST is no failure yet: whatever has that name is judged by the openat that follows.
    if (::mkdirat(current.get(), step.c_str(), 0755) != 0 && errno != EEXIST) {
      throw ZipFailure(shown + ": cannot make folder \"" + step + "\": " + systemError());
    }
    // Opened relative to the folder already held, and only if it is a real folder; a file or a
    // link of that name fails here.
    FileDescriptor next(::openat(current.get(), step.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
    if (next.get() < 0) {
      throw ZipFailure(shown + ": \"" + steps.substr(0, end) +
                       "\" is not a folder: " + systemError());
    }
    // The swap leaves the previous level in next, which closes it at the end of this pass.
    current = std::move(next);
    // Steps over the slash: for "a/b" start goes 0, 2, 4, and 4 is past the end.
    start = end + 1;
  }
  return current;
}

// The staging folder inside the target, removed with whatever it still holds.
class StagingFolder {
 public:
  explicit StagingFolder(const std::string& folder) {
    // Staging inside the target serves the later rename, which works only within one file system.
    // mkdtemp replaces the X characters in place, so the string has to be writable.
    std::string pattern = (fs::path(folder) / ".zapzip-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw ZipFailure(folder + ": cannot make a staging folder: " + systemError());
    }
    path_ = pattern;
    fd_ = FileDescriptor(::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
    if (fd_.get() < 0) throw ZipFailure(path_ + ": cannot be opened: " + systemError());
  }
  ~StagingFolder() {
    // A destructor must not throw, so a failed removal is ignored. After a complete run the files
    // have moved out and only the empty folder is left to remove.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  int fd() const { return fd_.get(); }

 private:
  std::string path_;
  FileDescriptor fd_{};
};

// Indexes differ from entry to entry, so staged names cannot collide, and no part of an archived
// name is used in the staging folder.
std::string stagedName(const PlannedEntry& entry) { return std::to_string(entry.index); }

void writeAll(int fd, const char* bytes, std::size_t length, const std::string& shown) {
  while (length > 0) {
    const ssize_t written = ::write(fd, bytes, length);
    // An interrupted write has written nothing, so it is simply tried again.
    if (written < 0 && errno == EINTR) continue;
    // Zero counts as a failure too, since the loop would otherwise make no progress and not end.
    if (written <= 0) throw ZipFailure(shown + ": cannot be written: " + systemError());
    // A write may take only part of the bytes; the next pass carries on behind them.
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
}

// Unpacks one file into the staging folder, refusing data beyond its claimed size and data
// that fails its checksum.
void stageFile(const Archive& archive, const PlannedEntry& entry, const StagingFolder& staging,
               const std::string& shown) {
  zip_file_t* file = zip_fopen_index(archive.zip(), entry.index, 0);
  if (file == nullptr) throw ZipFailure(shown + ": cannot be read: " + archive.error());
  // Nothing closes the libzip handle by itself, so every way out of this function below has to
  // call this.
  const auto closeFile = [&] { zip_fclose(file); };
  FileDescriptor out(::openat(staging.fd(), stagedName(entry).c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644));
  if (out.get() < 0) {
    closeFile();
    throw ZipFailure(shown + ": cannot be unpacked: " + systemError());
  }
  try {
    // Data goes through a fixed 65536-byte buffer, so memory use does not grow with the file.
    std::vector<char> buffer(1 << 16);
    std::uint64_t total = 0;
    for (;;) {
      const zip_int64_t got = zip_fread(file, buffer.data(), buffer.size());
      if (got < 0) {
        throw ZipFailure(shown + ": damaged: " + zip_error_strerror(zip_file_get_error(file)));
      }
      // Reading goes on until libzip reports the end, even when the claimed size is reached: that
      // is how surplus data is noticed and the checksum gets compared.
      if (got == 0) break;
      total += static_cast<std::uint64_t>(got);
      // Tested before the write, so no more than the claimed size reaches the disk.
      if (total > entry.size) throw ZipFailure(shown + ": holds more than its claimed size");
      writeAll(out.get(), buffer.data(), static_cast<std::size_t>(got), shown);
    }
    if (total != entry.size) throw ZipFailure(shown + ": holds less than its claimed size");
    // Gives access and modification time the entry's time in whole seconds, after the last write,
    // which would change them.
    const timespec times[2] = {{entry.modified, 0}, {entry.modified, 0}};
    ::futimens(out.get(), times);
    // The contents are flushed before the rename, so that the final name does not come to stand
    // for data that was never stored.
    if (::fsync(out.get()) != 0) throw ZipFailure(shown + ": cannot be written: " + systemError());
  } catch (...) {
    closeFile();
    throw;
  }
  closeFile();
}

// "a/b/c" gives "a/b". A path without a slash gives an empty string, which openFolderSteps answers
// with the base folder.
std::string parentSteps(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole path is the leaf.
std::string leafName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

void unpackArchive(const std::string& archivePath, const std::string& folder) {
  const Archive archive(archivePath);
  const std::vector<PlannedEntry> entries = plannedEntries(archive);
  // Comes before the target is made, so an archive that is refused or too large leaves no new
  // folder behind.
  refuseBeyondFreeSpace(archivePath, folder, entries);

  std::error_code error;
  fs::create_directories(folder, error);
  if (error) throw ZipFailure(folder + ": cannot be made: " + error.message());
  // The target itself may be a link, since the caller named it; links are refused only for the
  // steps below it.
  const FileDescriptor target(::open(folder.c_str(), O_RDONLY | O_DIRECTORY));
  if (target.get() < 0) throw ZipFailure(folder + ": cannot be opened: " + systemError());

  // From here on, leaving the function by return or by exception removes the staging folder.
  const StagingFolder staging(folder);
  for (const PlannedEntry& entry : entries) {
    if (entry.target.directory) continue;
    stageFile(archive, entry, staging, (fs::path(folder) / entry.target.path).string());
  }
  // Every folder is made and every file's place checked before the first file moves in.
  std::vector<std::pair<const PlannedEntry*, FileDescriptor>> moves;
  for (const PlannedEntry& entry : entries) {
    const std::string shown = (fs::path(folder) / entry.target.path).string();
    if (entry.target.directory) {
      // Only the making matters; the returned descriptor is closed at once.
      openFolderSteps(target.get(), entry.target.path, shown);
      continue;
    }
    // The parent is kept open in moves until the rename, so the file lands in the very folder that
    // was checked here.
    FileDescriptor parent = openFolderSteps(target.get(), parentSteps(entry.target.path), shown);
    struct stat existing;
    // A link in the way is seen as itself, not as what it points to. Only a folder is refused; the
    // rename replaces anything else of that name.
    if (::fstatat(parent.get(), leafName(entry.target.path).c_str(), &existing,
                  AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(existing.st_mode)) {
      throw ZipFailure(shown + ": a folder of that name is in the way");
    }
    // The pointer stays valid because entries is constant and outlives moves.
    moves.emplace_back(&entry, std::move(parent));
  }
  for (const auto& [entry, parent] : moves) {
    // Both names are relative to open folders. The rename puts the complete file in place in one
    // step, so an old file of that name is not seen half overwritten.
    if (::renameat(staging.fd(), stagedName(*entry).c_str(), parent.get(),
                   leafName(entry->target.path).c_str()) != 0) {
      throw ZipFailure((fs::path(folder) / entry->target.path).string() +
                       ": cannot be moved into place: " + systemError());
    }
    ::fsync(parent.get());
  }
}

}  // namespace voltrell::zapzip
