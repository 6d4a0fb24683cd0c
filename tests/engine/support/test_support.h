#pragma once
// Helpers for the engine tests: a private temporary folder, the project's fixture files,
// the index checker run on a table, whole-file bytes, RFC 4180 CSV reading and hex text.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace voltrell::engine {
class Table;
}

namespace voltrell::engine::testing {

// A fresh folder, removed with everything in it when the object dies.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::filesystem::path fixturesDir();
// Copies tests/fixtures/foreign/NAME.* into `dir`; returns the copied NAME.dbf.
std::filesystem::path copyForeignTable(const std::string& name, const std::filesystem::path& dir);

// What the index checker finds in the structural index `cdx` of `table`, opened read-only
// and read through the table (the table's cursor moves).
std::vector<std::string> indexProblems(Table& table, const std::filesystem::path& cdx);

// Copies every file of folder `from` into folder `to`.
void copyFiles(const std::filesystem::path& from, const std::filesystem::path& to);

std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path);
void writeFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::vector<std::string>> readCsv(const std::filesystem::path& path);
std::string hex(std::string_view bytes);  // lower case
// "30 1A 0C" style text, for expected bytes written out in tests.
std::vector<std::uint8_t> fromHex(std::string_view text);

}  // namespace voltrell::engine::testing
