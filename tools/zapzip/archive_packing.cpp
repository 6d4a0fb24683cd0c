/*
 * Builds a zip archive from a folder in two stages: a walk vets every item and gathers a sorted
 * list, then libzip is given the items one by one and writes them when the archive is closed. The
 * archive is not opened until the walk has succeeded, so a refused item leaves an existing archive
 * alone. File contents are read as late as zip_close, so the source files have to stay in place
 * until then. Once zip_open has succeeded, each failure must discard the handle before the
 * exception leaves.
 */
#include "archive_packing.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "zip_failure.h"

namespace voltrell::zapzip {
namespace fs = std::filesystem;
namespace {

struct FolderItem {
  fs::path file;
  std::string name;  // relative to the folder, "/" between steps; folders end with "/"
  bool directory = false;
};

// The error is dropped on purpose: when the archive does not exist yet the comparison fails and
// the answer is false.
bool sameFile(const fs::path& a, const fs::path& b) {
  std::error_code error;
  return fs::equivalent(a, b, error);
}

std::vector<FolderItem> folderItems(const fs::path& folder, const fs::path& archive) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) throw ZipFailure(folder.string() + ": not a folder");
  std::vector<FolderItem> items;
  fs::recursive_directory_iterator walk(folder, error);
  // A failed increment ends the loop with the error still set, and the check after the loop
  // reports it. A folder that could be read only in part is therefore not archived as if it were
  // complete.
  for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
    const fs::directory_entry& entry = *walk;
    // Looks at the item itself instead of what a link points to; a status that followed links
    // would hide them from the next test.
    const fs::file_status status = entry.symlink_status(error);
    if (error) break;
    if (fs::is_symlink(status)) {
      throw ZipFailure(entry.path().string() + ": is a link; links are not archived");
    }
    const bool directory = fs::is_directory(status);
    if (!directory && !fs::is_regular_file(status)) {
      throw ZipFailure(entry.path().string() + ": not a plain file or folder");
    }
    // Compares the files, not their paths, so the archive is recognised under another spelling of
    // its path too.
    if (!directory && sameFile(entry.path(), archive)) continue;
    std::string name = entry.path().lexically_relative(folder).generic_string();
    if (directory) name += '/';
    items.push_back({entry.path(), std::move(name), directory});
  }
  if (error) throw ZipFailure(folder.string() + ": cannot be read: " + error.message());
  if (items.empty()) throw ZipFailure(folder.string() + ": holds no files to archive");
  // Makes the order independent of the file system. The slash at the end puts a folder before its
  // contents: "a/" sorts before "a/b.txt".
  std::sort(items.begin(), items.end(),
            [](const FolderItem& a, const FolderItem& b) { return a.name < b.name; });
  return items;
}

std::string archiveError(zip_t* zip) { return zip_error_strerror(zip_get_error(zip)); }

// Adds one item; the file's bytes are read when the archive is written.
void addItem(zip_t* zip, const FolderItem& item) {
  zip_int64_t index = -1;
  zip_uint32_t mode = 0;
  if (item.directory) {
    index = zip_dir_add(zip, item.name.c_str(), ZIP_FL_ENC_GUESS);
    mode = S_IFDIR | 0755;
  } else {
    // The length of -1 means up to the end of the file.
    zip_source_t* source = zip_source_file(zip, item.file.c_str(), 0, -1);
    if (source == nullptr) {
      throw ZipFailure(item.file.string() + ": cannot be read: " + archiveError(zip));
    }
    index = zip_file_add(zip, item.name.c_str(), source, ZIP_FL_ENC_GUESS);
    // libzip takes over the source only when the add succeeds; after a failure it still belongs to
    // this function.
    if (index < 0) zip_source_free(source);
    mode = S_IFREG | 0644;
  }
  // The Unix mode sits in the upper 16 bits: a file's 0100644 is 0x81A4 and is stored as
  // 0x81A40000. The permissions are fixed, so those of the source files are not carried over.
  if (index < 0 || zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0,
                                                    ZIP_OPSYS_UNIX, mode << 16) != 0) {
    throw ZipFailure(item.file.string() + ": cannot be added: " + archiveError(zip));
  }
}

}  // namespace

void packFolder(const std::string& archive, const std::string& folder) {
  const std::vector<FolderItem> items = folderItems(folder, archive);
  int openError = 0;
  // ZIP_TRUNCATE starts from an empty archive in memory; a file already there is not changed until
  // zip_close.
  zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &openError);
  if (zip == nullptr) {
    // There is no handle to ask, so the error is rebuilt from the code. Its text is copied into
    // the message before zip_error_fini releases it.
    zip_error_t error;
    zip_error_init_with_code(&error, openError);
    const std::string message = archive + ": cannot be made: " + zip_error_strerror(&error);
    zip_error_fini(&error);
    throw ZipFailure(message);
  }
  try {
    for (const FolderItem& item : items) addItem(zip, item);
  } catch (...) {
    // Drops the handle without writing anything.
    zip_discard(zip);
    throw;
  }
  // libzip writes the archive to a temporary file beside it and renames that into place.
  if (zip_close(zip) != 0) {
    // A failed zip_close leaves the handle open, so the message must be read from it before it is
    // discarded.
    const std::string message = archive + ": cannot be written: " + archiveError(zip);
    zip_discard(zip);
    throw ZipFailure(message);
  }
}

}  // namespace voltrell::zapzip
