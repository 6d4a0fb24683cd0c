/*
 * Gives the engine tests their file plumbing: scratch folders, copies of fixture tables,
 * whole-file reads and writes, and small CSV and hex parsers. A test usually makes a TempDir, puts
 * or creates a table in it, and then compares the bytes on disk with text turned into bytes by
 * fromHex. The helpers keep no state between calls, and failures of the file system mostly surface
 * as exceptions. indexProblems is the one that works on a live Table, whose cursor it moves.
 */
#include "support/test_support.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "engine/cdx/index_checker.h"
#include "engine/table.h"
#include "engine/table_index.h"

namespace voltrell::engine::testing {

// mkdtemp overwrites the trailing X characters in place, so the pattern must be a writable string;
// path_ is taken from it afterwards, when it holds the real folder name.
TempDir::TempDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "voltrell-engine-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

// The overload taking an error code is used because a removal error thrown from a destructor would
// end the test program.
TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path fixturesDir() { return VOLTRELL_FIXTURES_DIR; }

std::filesystem::path copyForeignTable(const std::string& name, const std::filesystem::path& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(fixturesDir() / "foreign")) {
    const auto file = entry.path().filename().string();
    // The dot belongs to the prefix, so asking for "AB" does not also take "ABC.dbf". Names
    // holding ".records." or ".tags." stay behind.
    if (file.rfind(name + ".", 0) == 0 && file.find(".records.") == std::string::npos &&
        file.find(".tags.") == std::string::npos)
      std::filesystem::copy_file(entry.path(), dir / file,
                                 std::filesystem::copy_options::overwrite_existing);
  }
  return dir / (name + ".dbf");
}

std::vector<std::string> indexProblems(Table& table, const std::filesystem::path& cdx) {
  IndexContext context;
  context.fileSystem = &FileSystem::real();
  context.path = cdx;
  // The context holds pointers, here into the table itself, so the table must stay open while the
  // index is in use.
  context.fields = &table.fields();
  context.readOnly = true;
  context.codePageMark = table.codePageMark();
  auto index = openStructuralIndex(context);
  const std::uint32_t count = table.recordCount();
  return cdx::checkIndex(*index, [&](std::uint32_t recno, RecordView& view) {
    // An index entry may name a record the table does not have. Returning false reports that to
    // the checker, whereas go() would throw for 0 or count + 1.
    if (recno < 1 || recno > count) return false;
    table.go(recno);
    view = table.record();
    return true;
  });
}

void copyFiles(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Without an overwrite option copy_file throws when the target name exists, so `to` should not
  // hold files of the same names.
  for (const auto& entry : std::filesystem::directory_iterator(from))
    std::filesystem::copy_file(entry.path(), to / entry.path().filename());
}

std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::vector<std::string>> readCsv(const std::filesystem::path& path) {
  auto bytes = fileBytes(path);
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string cell;
  bool quoted = false;
  // True once the current row has consumed a character; it decides whether input left at the end
  // forms a last row.
  bool any = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = static_cast<char>(bytes[i]);
    any = true;
    if (quoted) {
      // Inside quotes a doubled quote stands for one: "a""b" yields a"b. The extra ++i steps over
      // the second one, which would otherwise close the cell.
      if (c == '"' && i + 1 < bytes.size() && bytes[i + 1] == '"') {
        cell.push_back('"');
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cell.push_back(c);
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(std::move(cell));
      cell.clear();
    } else if (c == '\n' || c == '\r') {
      // CR LF counts as one line end; without the skip the LF would add a row holding one empty
      // cell.
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      row.push_back(std::move(cell));
      cell.clear();
      rows.push_back(std::move(row));
      row.clear();
      any = false;
    } else {
      cell.push_back(c);
    }
  }
  // Keeps a last row that has no line end: "a," gives the cells "a" and "". After a final line end
  // nothing is pending, so no empty row appears.
  if (any) {
    row.push_back(std::move(cell));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string text;
  // The loop variable is unsigned so that bytes from 0x80 up do not become negative indexes into
  // digits.
  for (unsigned char c : bytes) {
    text.push_back(digits[c >> 4]);
    text.push_back(digits[c & 15]);
  }
  return text;
}

std::vector<std::uint8_t> fromHex(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  // Holds the first digit of a pair, or -1 between pairs. Characters that are not hex digits are
  // skipped wherever they stand, so joined literals need no space between them; a lone last digit
  // is dropped.
  int high = -1;
  for (char c : text) {
    int v = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : -1;
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      bytes.push_back(static_cast<std::uint8_t>(high * 16 + v));
      high = -1;
    }
  }
  return bytes;
}

}  // namespace voltrell::engine::testing
