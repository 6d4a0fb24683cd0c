/*
 * Supplies test cases that pair a maker of a bad zip archive with a piece of the message its
 * refusal must contain. Most makers write a well-formed file with writeArchive, some of them
 * altering its bytes afterwards; the text file and the empty archive are written byte by byte.
 */
#pragma once
// Archives that an unpacking must refuse, made with libzip and patched bytes: each writes
// its archive at a path; the names that try to escape aim at `outside`, a folder beside
// the target that must stay empty.

#include <sys/stat.h>
#include <zip.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zapzip_test {

namespace fs = std::filesystem;

inline std::string fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void writeBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

struct ArchiveEntry {
  std::string name;
  std::string bytes;
  // File type and permissions as in stat; S_IFLNK makes the entry a symbolic link whose target is
  // bytes.
  std::uint32_t unixMode = S_IFREG | 0644;
};

// Writes the entries with libzip, each deflated, in the given order.
inline void writeArchive(const fs::path& path, const std::vector<ArchiveEntry>& entries) {
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (zip == nullptr) throw std::runtime_error("cannot make " + path.string());
  for (const ArchiveEntry& entry : entries) {
    // With the last argument 0, libzip neither copies nor frees this buffer and reads it in
    // zip_close, so entries must live until then.
    zip_source_t* source = zip_source_buffer(zip, entry.bytes.data(), entry.bytes.size(), 0);
    const zip_int64_t index = zip_file_add(zip, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) throw std::runtime_error("cannot add " + entry.name);
    const auto at = static_cast<zip_uint64_t>(index);
    zip_set_file_compression(zip, at, ZIP_CM_DEFLATE, 0);
    // The Unix mode sits in the upper 16 bits of the attributes: octal 0100644 is 0x81A4 and
    // becomes 0x81A40000.
    zip_file_set_external_attributes(zip, at, 0, ZIP_OPSYS_UNIX, entry.unixMode << 16);
  }
  if (zip_close(zip) != 0) throw std::runtime_error("cannot write " + path.string());
}

// Replaces every occurrence of `from` by `to` (of the same length) in the file.
inline void patchBytes(const fs::path& path, const std::string& from, const std::string& to) {
  std::string bytes = fileBytes(path);
  // The equal length keeps the offsets stored in the archive valid. The search goes on from the
  // replaced place, so it ends only if the two texts differ.
  for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at)) {
    bytes.replace(at, from.size(), to);
  }
  writeBytes(path, bytes);
}

// Sets the uncompressed size of the first entry in its local and central headers.
inline void claimSize(const fs::path& path, std::uint32_t size) {
  std::string bytes = fileBytes(path);
  const auto put = [&](std::size_t at) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  };
  // The size is at offset 22 of a local header and 24 of a central one; both signatures must be
  // present in the file.
  put(bytes.find(std::string("PK\x03\x04", 4)) + 22);
  put(bytes.find(std::string("PK\x01\x02", 4)) + 24);
  writeBytes(path, bytes);
}

struct HostileArchive {
  std::string defect;
  std::function<void(const fs::path& archive, const fs::path& outside)> make;
  std::string message;  // a part of the refusal's text
};

inline std::vector<HostileArchive> hostileArchives() {
  const std::string data = "a line of a table\n";
  return {
      {"AbsoluteName",
       [=](const fs::path& archive, const fs::path& outside) {
         writeArchive(archive, {{(outside / "ABSOLUTE.DBF").string(), data}});
       },
       "absolute"},
      {"ParentName",
       [=](const fs::path& archive, const fs::path& outside) {
         writeArchive(archive, {{"../" + outside.filename().string() + "/PARENT.DBF", data}});
       },
       "climbs out"},
      {"ClimbsOutAfterNormalising",
       [=](const fs::path& archive, const fs::path& outside) {
         // SUB/./.. is back at the target and the second .. climbs above it, so looking for a
         // leading .. would not catch this name.
         writeArchive(archive,
                      {{"POPASSET.DBF", data},
                       {"SUB/./../../" + outside.filename().string() + "/NORM.DBF", data}});
       },
       "climbs out"},
      {"Link",
       [=](const fs::path& archive, const fs::path& outside) {
         // The second entry is a link to outside and the third would be written through it, though
         // its own name has nothing unusual.
         writeArchive(archive, {{"POPASSET.DBF", data},
                                {"LINKED", outside.string(), S_IFLNK | 0777},
                                {"LINKED/POPEVENT.DBF", data}});
       },
       "is a link"},
      {"Truncated",
       [=](const fs::path& archive, const fs::path&) {
         writeArchive(archive, {{"POPASSET.DBF", std::string(5000, 'x') + data}});
         const std::string bytes = fileBytes(archive);
         // A zip's end record stands last, so the first half of the file lacks it.
         writeBytes(archive, bytes.substr(0, bytes.size() / 2));
       },
       "not a zip archive"},
      {"FourGibibyteClaim",
       [=](const fs::path& archive, const fs::path&) {
         writeArchive(archive, {{"POPASSET.DBF", data}});
         // 0xFFFFFFFE is the largest plain size, as 0xFFFFFFFF refers the reader to a Zip64 field.
         claimSize(archive, 0xFFFFFFFEu);
       },
       "claims 4294967294 bytes"},
      {"DuplicateNames",
       [=](const fs::path& archive, const fs::path&) {
         // libzip refuses to add a name twice, so the second entry gets another name of equal
         // length, which is then patched in both its headers.
         writeArchive(archive, {{"POPASSET.DBF", data}, {"POPASSET.XBF", "other"}});
         patchBytes(archive, "POPASSET.XBF", "POPASSET.DBF");
       },
       "named twice"},
      {"NamesDifferingInCaseOnly",
       [=](const fs::path& archive, const fs::path&) {
         writeArchive(archive, {{"POPASSET.DBF", data}, {"popasset.dbf", "other"}});
       },
       "named twice"},
      {"NotAnArchive",
       [=](const fs::path& archive, const fs::path&) {
         writeBytes(archive, "@ECHO OFF\r\nthis is a text file, not an archive\r\n");
       },
       "not a zip archive"},
      {"EmptyArchive",
       [=](const fs::path& archive, const fs::path&) {
         // A bare end record of 22 bytes, 4 of signature and 18 of zeros, is a well-formed archive
         // without entries.
         writeBytes(archive, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
       },
       "holds no files"},
  };
}

}  // namespace zapzip_test
