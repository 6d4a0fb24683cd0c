// FileSystem::real(): POSIX descriptors, pread/pwrite, fsync, rename, and
// open-file-description locks, so that two handles in one process conflict like two processes.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/error.h"
#include "engine/file.h"

namespace voltrell::engine {
namespace {

// The caller's number stands only for errors without one of their own: an open that passes
// ReadFailed still reports FileNotFound on ENOENT.
[[noreturn]] void throwErrno(ErrorNumber number, const std::string& what,
                             const std::filesystem::path& path, int error) {
  ErrorKind kind = ErrorKind::Io;
  if (error == ENOENT) {
    kind = ErrorKind::NotFound;
    number = ErrorNumber::FileNotFound;
  } else if (error == EEXIST) {
    number = ErrorNumber::FileExists;
  }
  throw EngineError(kind, number, what, path.string() + ": " + std::strerror(error));
}

// Reads leave the access time alone where the system allows it: a cursor reads one record per
// step, and the access-time check costs a noticeable part of each such small read.
#ifdef O_NOATIME
constexpr int kNoAccessTime = O_NOATIME;
#else
constexpr int kNoAccessTime = 0;
#endif

// Returns a negative descriptor with errno set on failure, so the caller must look at errno before
// another call changes it. The permission bits count only when a file is created, less the
// process's umask.
int openRetrying(const std::filesystem::path& path, int mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), mode, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

class PosixFile final : public File {
 public:
  PosixFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFile() override { ::close(fd_); }

  std::size_t readAt(std::uint64_t offset, std::span<std::byte> buffer) override {
    std::size_t done = 0;
    // pread may give fewer bytes than asked, so the loop goes on until the buffer is full or 0
    // marks the end of the file. 100 bytes asked at 950 of a 1,000-byte file give 50, then 0, and
    // 50 is returned.
    while (done < buffer.size()) {
      ssize_t n = ::pread(fd_, buffer.data() + done, buffer.size() - done,
                          static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throwErrno(ErrorNumber::ReadFailed, "Cannot read file", path_, errno);
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  // Fills the buffers in order from one unbroken stretch of the file and returns the total, which
  // is short at the end of the file. `first` and `skipped` hold the place between calls, since
  // preadv can stop inside any buffer.
  std::size_t readVectorAt(std::uint64_t offset,
                           std::span<const std::span<std::byte>> buffers) override {
    constexpr std::size_t kMaxVectors = 1024;  // IOV_MAX on Linux
    iovec vectors[kMaxVectors];
    std::size_t done = 0;
    std::size_t first = 0;    // the buffer the next call starts in
    std::size_t skipped = 0;  // bytes of it already read
    while (first < buffers.size()) {
      std::size_t count = 0;
      // Buffers beyond the limit wait for a later round of the outer loop: 2,500 of them take at
      // least three calls.
      for (std::size_t i = first; i < buffers.size() && count < kMaxVectors; ++i, ++count) {
        const std::size_t from = i == first ? skipped : 0;
        vectors[count] = {buffers[i].data() + from, buffers[i].size() - from};
      }
      const ssize_t n =
          ::preadv(fd_, vectors, static_cast<int>(count), static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throwErrno(ErrorNumber::ReadFailed, "Cannot read file", path_, errno);
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
      // On past the buffers this call filled, into the one it stopped in.
      for (auto left = static_cast<std::size_t>(n); left > 0;) {
        // With buffers of 100, 200 and 300 bytes and n = 250, the first is passed with 150 left,
        // and 150 < 200 leaves first = 1 and skipped = 150. The next call then starts with the
        // last 50 bytes of the second buffer, at offset + 250.
        const std::size_t rest = buffers[first].size() - skipped;
        if (left < rest) {
          skipped += left;
          break;
        }
        left -= rest;
        ++first;
        skipped = 0;
      }
    }
    return done;
  }

  void writeAt(std::uint64_t offset, std::span<const std::byte> data) override {
    std::size_t done = 0;
    // A short write is carried on from where it stopped. An error part-way throws with the earlier
    // bytes already in the file.
    while (done < data.size()) {
      ssize_t n =
          ::pwrite(fd_, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throwErrno(ErrorNumber::WriteFailed, "Cannot write file", path_, errno);
      done += static_cast<std::size_t>(n);
    }
  }

  std::uint64_t size() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
      throwErrno(ErrorNumber::ReadFailed, "Cannot stat file", path_, errno);
    return static_cast<std::uint64_t>(st.st_size);
  }

  void truncate(std::uint64_t size) override {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
      throwErrno(ErrorNumber::WriteFailed, "Cannot truncate file", path_, errno);
  }

  void sync() override {
    // fdatasync flushes the data and what is needed to read it back, such as a new size, but may
    // leave out the timestamps.
    if (::fdatasync(fd_) != 0)
      throwErrno(ErrorNumber::WriteFailed, "Cannot flush file", path_, errno);
  }

  bool tryLock(std::uint64_t offset, std::uint64_t length, LockType type) override {
    // The system grants a write lock only on a descriptor open for writing, so Exclusive on a
    // ReadOnly handle throws instead of returning false.
    struct flock lock = describe(offset, length, type == LockType::Shared ? F_RDLCK : F_WRLCK);
    while (::fcntl(fd_, F_OFD_SETLK, &lock) != 0) {
      if (errno == EINTR) continue;
      // Another holder is the one failure reported as false, which acquireLock answers by trying
      // again; other errors throw at once, without a wait.
      if (errno == EAGAIN || errno == EACCES) return false;
      throw EngineError(ErrorKind::Locked, ErrorNumber::RecordInUse, "Cannot lock file",
                        path_.string() + ": " + std::strerror(errno));
    }
    return true;
  }

  void unlock(std::uint64_t offset, std::uint64_t length) override {
    struct flock lock = describe(offset, length, F_UNLCK);
    while (::fcntl(fd_, F_OFD_SETLK, &lock) != 0) {
      if (errno == EINTR) continue;
      throw EngineError(ErrorKind::Locked, ErrorNumber::RecordInUse, "Cannot unlock file",
                        path_.string() + ": " + std::strerror(errno));
    }
  }

 private:
  // Offsets count from the start of the file, and a length of 0 reaches to its end however far it
  // grows. Open-file-description locks require l_pid to be 0, or fcntl rejects the call.
  static struct flock describe(std::uint64_t offset, std::uint64_t length, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(offset);
    lock.l_len = static_cast<off_t>(length);
    lock.l_pid = 0;
    return lock;
  }

  int fd_;
  std::filesystem::path path_;
};

class PosixFileSystem final : public FileSystem {
 public:
  std::unique_ptr<File> open(const std::filesystem::path& path, OpenFlags flags) override {
    // Keeps the descriptor out of programs started by exec, where a surviving copy would keep the
    // locks alive after this handle is closed.
    int mode = O_CLOEXEC;
    switch (flags) {
      case OpenFlags::ReadOnly:
        mode |= O_RDONLY;
        break;
      case OpenFlags::ReadWrite:
        mode |= O_RDWR;
        break;
      case OpenFlags::CreateNew:
        // O_EXCL makes the check and the creation one step, so of two openers creating the same
        // path one gets EEXIST.
        mode |= O_RDWR | O_CREAT | O_EXCL;
        break;
      case OpenFlags::CreateOrReplace:
        // An existing file is emptied by the open itself, before the caller can take any lock on
        // it.
        mode |= O_RDWR | O_CREAT | O_TRUNC;
        break;
    }
    int fd = openRetrying(path, mode | kNoAccessTime);
    // Only the file's owner may leave its access time alone; others open it plainly.
    if (fd < 0 && errno == EPERM && kNoAccessTime != 0) fd = openRetrying(path, mode);
    if (fd < 0) throwErrno(ErrorNumber::ReadFailed, "Cannot open file", path, errno);
    return std::make_unique<PosixFile>(fd, path);
  }

  bool exists(const std::filesystem::path& path) override {
    struct stat st {};
    // stat follows symbolic links, so a link to nothing counts as absent, and a folder counts as
    // present.
    return ::stat(path.c_str(), &st) == 0;
  }

  void rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0)
      throwErrno(ErrorNumber::WriteFailed, "Cannot rename file to " + to.string(), from, errno);
  }

  void remove(const std::filesystem::path& path) override {
    // A file that is already gone counts as deleted, so callers need not check first.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
      throwErrno(ErrorNumber::WriteFailed, "Cannot delete file", path, errno);
  }

  void syncFolder(const std::filesystem::path& folder) override {
    // A bare file name has an empty parent path, which stands for the current folder.
    std::filesystem::path target = folder.empty() ? std::filesystem::path(".") : folder;
    int fd = ::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throwErrno(ErrorNumber::WriteFailed, "Cannot open folder", target, errno);
    // Syncing the folder is what makes a rename, creation or removal in it last through a power
    // loss; syncing the file alone does not cover its name.
    int rc = ::fsync(fd);
    // Saved because close() may overwrite errno; the descriptor is closed before the throw so that
    // a failure does not leak it.
    int error = errno;
    ::close(fd);
    if (rc != 0) throwErrno(ErrorNumber::WriteFailed, "Cannot flush folder", target, error);
  }
};

}  // namespace

FileSystem& FileSystem::real() {
  // Built on the first call, once even when threads race to it, and shared by all callers.
  static PosixFileSystem instance;
  return instance;
}

}  // namespace voltrell::engine
