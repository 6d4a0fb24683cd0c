// Writes the seed corpora of the fuzz targets: tables of the foreign fixtures, and small
// tables, indexes, memo files and a container made by the engine (every field type, tags of
// every key kind, memos around the block size, older dBase tables). Each seed is one input
// as its target splits it (fuzz_files.h).
// Usage: fuzz_make_corpus FIXTURES_DIR OUT_DIR   (FIXTURES_DIR: tests/fixtures/foreign)

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "engine/container.h"
#include "engine/error.h"
#include "engine/io/memory_file_system.h"
#include "engine/table.h"
#include "fuzz_files.h"

namespace voltrell::fuzz {
namespace {

namespace fs = std::filesystem;
using engine::Date;
using engine::FieldType;
using engine::Value;

constexpr std::size_t kFlagsOffset = 28;
constexpr std::uint8_t kFlagCdx = 0x01;

Bytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path.string() + ": cannot read the file");
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeSeed(const fs::path& folder, const std::string& name, const std::vector<Bytes>& files) {
  fs::create_directories(folder);
  const Bytes input = files.size() == 1 ? files.front() : packFiles(files);
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(input.data()),
            static_cast<std::streamsize>(input.size()));
  if (!out) throw std::runtime_error((folder / name).string() + ": cannot write the file");
}

// The table without the flag that says it has a structural index, for targets given no index.
Bytes withoutIndexFlag(Bytes table) {
  if (table.size() > kFlagsOffset) table[kFlagsOffset] &= static_cast<std::uint8_t>(~kFlagCdx);
  return table;
}

Date day(int n) { return Date::fromYmd(2020, 1, 1)->addDays(n); }

// Every field type the engine creates but the memo kinds, with NULLs, blanks and a deleted record.
void makeFieldTypes(engine::io::MemoryFileSystem& files) {
  auto table = engine::Table::create("TYPES.DBF",
                                     {{"CODE", FieldType::Character, 6},
                                      {"NAME", FieldType::Character, 8, 0, true},
                                      {"WHEN", FieldType::Date},
                                      {"STAMP", FieldType::DateTime},
                                      {"OK", FieldType::Logical},
                                      {"QTY", FieldType::Numeric, 7, 2, true},
                                      {"RATE", FieldType::Float, 8, 3},
                                      {"COUNT", FieldType::Integer},
                                      {"PRICE", FieldType::Currency},
                                      {"RATIO", FieldType::Double}},
                                     {.fileSystem = &files});
  table->appendBlank();
  for (int i = 0; i < 5; ++i) {
    table->append({{"CODE", std::string("C") + std::to_string(i)},
                   {"NAME", i == 2 ? Value(engine::Null{}) : Value(std::string(i, 'n'))},
                   {"WHEN", day(i * 40)},
                   {"STAMP", engine::DateTime{day(i), static_cast<std::uint32_t>(i) * 3600000u}},
                   {"OK", i % 2 == 0},
                   {"QTY", i == 3 ? Value(engine::Null{}) : Value(-12.5 * i)},
                   {"RATE", 0.125 * i},
                   {"COUNT", std::int64_t{-1000} * i},
                   {"PRICE", 19.99 * i},
                   {"RATIO", 1.0 / (i + 1)}});
  }
  table->go(4);
  table->deleteRecord();
}

// Keys of every kind: character, UPPER(), DTOS() joined, bare date, numeric and integer keys,
// descending, unique and FOR tags; enough records for interior levels in the trees.
void makeIndexedTable(engine::io::MemoryFileSystem& files) {
  auto table = engine::Table::create("KEYS.DBF",
                                     {{"CODE", FieldType::Character, 8},
                                      {"NAME", FieldType::Character, 20},
                                      {"WHEN", FieldType::Date},
                                      {"QTY", FieldType::Numeric, 6, 1},
                                      {"SEQ", FieldType::Integer}},
                                     {.fileSystem = &files});
  for (int i = 0; i < 150; ++i) {
    const std::string name = std::string(i % 3 == 0 ? "socket " : "Lead ") + std::to_string(i % 40);
    table->append({{"CODE", "A" + std::to_string(1000 + (i * 37) % 150)},
                   {"NAME", name},
                   {"WHEN", i % 11 == 0 ? Date() : day(i * 7 % 90)},
                   {"QTY", (i % 13) * 2.5 - 10},
                   {"SEQ", std::int64_t{i} * 3 - 200}});
    if (i % 9 == 4) table->deleteRecord();
  }
  table->createTag({"CODE", "CODE", ""});
  table->createTag({"NAME", "UPPER(NAME)", "", true});
  table->createTag({"WHENCODE", "DTOS(WHEN)+CODE", ""});
  table->createTag({"WHEN", "WHEN", ""});
  table->createTag({"QTY", "QTY", ""});
  table->createTag({"SEQ", "SEQ", ""});
  table->createTag({"LIVE", "STR(QTY,6,1)+CODE", "!DELETED()"});
  table->createTag({"ONENAME", "NAME", "", false, true});
}

// Memos of many sizes around the 64-byte block (8 bytes of it the memo's own header), text and
// binary, one rewritten and one empty.
void makeMemoTable(engine::io::MemoryFileSystem& files) {
  auto table = engine::Table::create("MEMOS.DBF",
                                     {{"CODE", FieldType::Character, 4},
                                      {"NOTES", FieldType::Memo},
                                      {"PICTURE", FieldType::General},
                                      {"DATA", FieldType::Memo, 0, 0, true, true}},
                                     {.memoBlockSize = 64, .fileSystem = &files});
  for (std::size_t size : {0, 1, 55, 56, 57, 63, 64, 65, 120, 700}) {
    table->append(
        {{"CODE", std::to_string(size)},
         {"NOTES", std::string(size, 'n')},
         {"PICTURE", std::string(size / 2, '\xFF')},
         {"DATA", size % 2 ? Value(engine::Null{}) : Value(std::string(size / 3, '\0'))}});
  }
  table->go(5);
  table->replace("NOTES", std::string(300, 'r'));
  table->go(6);
  table->replace("NOTES", std::string());
  table->deleteRecord();
}

// A container with one table registered (with two tags), and one with none.
void makeContainers(engine::io::MemoryFileSystem& files) {
  engine::Container::create("BARE.DBC", &files);
  auto container = engine::Container::create("VOLT.DBC", &files);
  auto table = engine::Table::create(
      "ASSETS.DBF", {{"ASSETNO", FieldType::Character, 10}, {"TESTED", FieldType::Date}},
      {.fileSystem = &files});
  table->createTag({"ASSETNO", "ASSETNO", ""});
  table->createTag({"TESTED", "DTOS(TESTED)+ASSETNO", ""});
  container->registerTable(*table);
}

// An older dBase table: header of 32 bytes, descriptors without flags, `records` as stored.
Bytes olderTable(std::uint8_t version, const std::vector<std::pair<std::string, char>>& fields,
                 const std::vector<int>& lengths, const std::vector<std::string>& records) {
  std::size_t recordLength = 1;
  for (int length : lengths) recordLength += static_cast<std::size_t>(length);
  const std::size_t headerLength = 32 + 32 * fields.size() + 1;
  Bytes b(32, 0);
  b[0] = version;
  b[1] = 124;
  b[2] = 3;
  b[3] = 15;
  b[4] = static_cast<std::uint8_t>(records.size());
  b[8] = static_cast<std::uint8_t>(headerLength);
  b[10] = static_cast<std::uint8_t>(recordLength);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    Bytes d(32, 0);
    std::copy(fields[i].first.begin(), fields[i].first.end(), d.begin());
    d[11] = static_cast<std::uint8_t>(fields[i].second);
    d[16] = static_cast<std::uint8_t>(lengths[i]);
    b.insert(b.end(), d.begin(), d.end());
  }
  b.push_back(0x0D);
  for (const std::string& record : records) b.insert(b.end(), record.begin(), record.end());
  b.push_back(0x1A);
  return b;
}

// A .DBT of one memo at block 1, ended by two 0x1A bytes.
Bytes dbtMemo() {
  Bytes dbt(512, 0);
  dbt[0] = 2;
  const std::string text = "text of a dbt memo";
  dbt.insert(dbt.end(), text.begin(), text.end());
  dbt.push_back(0x1A);
  dbt.push_back(0x1A);
  return dbt;
}

void writeCorpora(const fs::path& fixtures, const fs::path& out) {
  auto foreign = [&](const std::string& file) { return readFile(fixtures / file); };
  for (const std::string name : {"one", "empty"})
    writeSeed(out / "dbf", name, {withoutIndexFlag(foreign(name + ".dbf"))});
  for (const std::string name : {"one", "empty", "r300"})
    writeSeed(out / "dbf_cdx", name, {foreign(name + ".dbf"), foreign(name + ".cdx")});
  for (const std::string name : {"appl", "dbclike"})
    writeSeed(out / "dbf_fpt", name,
              {withoutIndexFlag(foreign(name + ".dbf")), foreign(name + ".fpt")});

  engine::engineSettings().today = [] { return day(0); };  // the same seeds on every day
  engine::io::MemoryFileSystem files;
  makeFieldTypes(files);
  makeIndexedTable(files);
  makeMemoTable(files);
  makeContainers(files);
  writeSeed(out / "dbf", "types", {files.bytes("TYPES.DBF")});
  writeSeed(
      out / "dbf", "dbase3",
      {olderTable(0x03, {{"NAME", 'C'}, {"QTY", 'N'}}, {5, 4}, {" alpha 2.5", "*beta -1.0"})});
  writeSeed(out / "dbf_cdx", "keys", {files.bytes("KEYS.DBF"), files.bytes("KEYS.CDX")});
  writeSeed(out / "dbf_fpt", "memos", {files.bytes("MEMOS.DBF"), files.bytes("MEMOS.FPT")});
  writeSeed(out / "dbf_fpt", "dbase3",
            {olderTable(0x83, {{"NAME", 'C'}, {"NOTES", 'M'}}, {5, 10},
                        {" one           1", " two" + std::string(12, ' ')}),
             dbtMemo()});
  writeSeed(out / "container", "volt",
            {files.bytes("VOLT.DBC"), files.bytes("VOLT.DCT"), files.bytes("VOLT.DCX")});
  writeSeed(out / "container", "bare",
            {files.bytes("BARE.DBC"), files.bytes("BARE.DCT"), files.bytes("BARE.DCX")});
}

}  // namespace
}  // namespace voltrell::fuzz

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "Usage: %s FIXTURES_DIR OUT_DIR\n", argv[0]);
    return 2;
  }
  try {
    voltrell::fuzz::writeCorpora(argv[1], argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
