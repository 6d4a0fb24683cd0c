// Table engine against SQLite on the same work, in one run: append 100,000 records of an
// appliance-register row (13 fields with a memo) in one append batch, as SQLite's go in one
// transaction, and again each written at once; scan them reading every field, replace one
// field in every record, replace every record's memo with another of its length, delete 10%
// and pack; then the memory a 1,000,000-record scan uses (target: under 64 MiB of heap).

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "engine/table.h"
#include "sqlite_database.h"

namespace {

namespace fs = std::filesystem;
using namespace voltrell::engine;
using voltrell::bench::scratchFolder;
using voltrell::bench::Sqlite;

constexpr int kRecords = 100'000;
constexpr int kMemoryRecords = 1'000'000;
constexpr double kMemoryLimitMiB = 64.0;

// Built once and shared by each table the engine side creates. The 13 fields stand in the same
// order as the columns of the SQLite table, so both sides store rows of the same shape.
const std::vector<FieldSpec>& assetFields() {
  static const std::vector<FieldSpec> fields = {
      {"CODE", FieldType::Character, 10},     {"SERIALNO", FieldType::Character, 30},
      {"DESCRIP", FieldType::Character, 30},  {"MANUFACT", FieldType::Character, 30},
      {"SUPPLIER", FieldType::Character, 30}, {"ACQUIRED", FieldType::Date, 8},
      {"SCRAPPED", FieldType::Date, 8},       {"INSULATION", FieldType::Character, 30},
      {"VOLTAGE", FieldType::Character, 30},  {"RATING", FieldType::Character, 30},
      {"COMMENTS", FieldType::Memo, 4},       {"FLAG", FieldType::Logical, 1},
      {"REFNO", FieldType::Character, 10},
  };
  return fields;
}

// One row's values before either side stores them. SCRAPPED has no member here: the engine's
// append does not name it, and the SQLite insert binds an empty text for it.
struct AssetRow {
  std::string code, serialNo, descrip, manufact, supplier;
  Date acquired;
  std::string insulation, voltage, rating, comments;
  bool flag = false;
  std::string refNo;
};

// Derives the whole row from i, without random numbers, so both sides store the same data. For i =
// 10 the code is 11 padded to 10 characters, the serial number SN-1000070, the description Desk
// lamp (10 % 8 = 2), the date 11 November 2010 and the rating 13A.
AssetRow assetRow(int i) {
  static const char* const kinds[] = {"Kettle", "Extension lead", "Desk lamp", "Monitor",
                                      "Drill",  "Toaster",        "Heater",    "Laptop charger"};
  char code[16];
  std::snprintf(code, sizeof code, "%10d", i + 1);
  AssetRow row;
  row.code = code;
  row.serialNo = "SN-" + std::to_string(1'000'000 + i * 7);
  row.descrip = kinds[i % 8];
  row.manufact = "Maker " + std::to_string(i % 40);
  row.supplier = "Supplier " + std::to_string(i % 25);
  // Months run from 1 to 12 and days from 1 to 28, so the date exists in any year and the result
  // can be dereferenced.
  row.acquired = *Date::fromYmd(2000 + i % 24, 1 + i % 12, 1 + i % 28);
  row.insulation = i % 3 == 0 ? "Class II" : "Class I";
  row.voltage = "230V";
  row.rating = std::to_string(3 + i % 11) + "A";
  row.comments = "Checked on site; cable and plug in good order. Item " + std::to_string(i);
  row.flag = i % 2 == 0;
  row.refNo = std::to_string(500'000 + i);
  return row;
}

// --- engine side

std::unique_ptr<Table> openExclusive(const fs::path& path) {
  OpenOptions options;
  options.mode = OpenMode::Exclusive;
  return Table::open(path, options);
}

void appendAssets(Table& table, int count) {
  for (int i = 0; i < count; ++i) {
    const AssetRow row = assetRow(i);
    table.append({{"CODE", row.code},
                  {"SERIALNO", row.serialNo},
                  {"DESCRIP", row.descrip},
                  {"MANUFACT", row.manufact},
                  {"SUPPLIER", row.supplier},
                  {"ACQUIRED", row.acquired},
                  {"INSULATION", row.insulation},
                  {"VOLTAGE", row.voltage},
                  {"RATING", row.rating},
                  {"COMMENTS", row.comments},
                  {"FLAG", row.flag},
                  {"REFNO", row.refNo}});
  }
}

fs::path engineTable(const std::string& name) { return scratchFolder() / (name + ".dbf"); }

void removeEngineTable(const std::string& name) {
  // Clears what an earlier run may have left under this name. fs::remove does not fail when a file
  // is absent, so the first run passes here too.
  for (const char* ext : {".dbf", ".fpt", ".cdx"}) {
    fs::remove(scratchFolder() / (name + ext));
  }
}

std::unique_ptr<Table> freshEngineTable(const std::string& name) {
  removeEngineTable(name);
  Table::create(engineTable(name), assetFields());
  // Opened anew in exclusive mode after create has finished; the caller gets an empty table.
  return openExclusive(engineTable(name));
}

// The table of kRecords assets that the scan, replace and pack phases start from.
const fs::path& engineBase() {
  static const fs::path path = [] {
    // The temporary table is destroyed at the end of this statement, so it is closed before anyone
    // copies or opens the path returned below.
    appendAssets(*freshEngineTable("base"), kRecords);
    return engineTable("base");
  }();
  return path;
}

std::unique_ptr<Table> engineCopyOfBase(const std::string& name) {
  removeEngineTable(name);
  // Makes sure the base files exist before they are copied; the first call builds them, later ones
  // cost nothing.
  engineBase();
  // The .dbf holds the records and the .fpt the memos. This benchmark creates no tags, so there is
  // no .cdx to copy.
  for (const char* ext : {".dbf", ".fpt"}) {
    fs::copy_file(scratchFolder() / (std::string("base") + ext), scratchFolder() / (name + ext));
  }
  return openExclusive(engineTable(name));
}

// Reads every field of every record; returns a checksum so nothing is optimised away.
std::size_t scanEngine(Table& table, const std::function<void(std::uint32_t)>& every = {}) {
  std::size_t sum = 0;
  for (table.goTop(); !table.eof(); table.skip()) {
    for (const Field& field : table.fields()) {
      switch (field.type) {
        case FieldType::Date:
          sum += static_cast<std::size_t>(table.date(field.name).julianDay());
          break;
        case FieldType::Logical:
          sum += table.logical(field.name) ? 1 : 0;
          break;
        default:
          sum += table.text(field.name).size();
          break;
      }
    }
    // Called after the record's fields were read, so a memory sample taken here includes what
    // reading them left allocated. An empty function is skipped.
    if (every) every(table.recno());
  }
  return sum;
}

// --- SQLite side

fs::path sqlitePath(const std::string& name) { return scratchFolder() / (name + ".sqlite"); }

std::unique_ptr<Sqlite> freshSqlite(const std::string& name) {
  // CREATE TABLE would fail if the table were still there from an earlier run, so the old file
  // goes first.
  fs::remove(sqlitePath(name));
  auto db = std::make_unique<Sqlite>(sqlitePath(name));
  db->exec(
      "CREATE TABLE popasset (code TEXT, serialno TEXT, descrip TEXT, manufact TEXT,"
      " supplier TEXT, acquired TEXT, scrapped TEXT, insulation TEXT, voltage TEXT,"
      " rating TEXT, comments TEXT, flag INTEGER, refno TEXT)");
  return db;
}

void insertAssets(Sqlite& db, int count) {
  // Without an explicit transaction SQLite would commit each INSERT on its own.
  db.exec("BEGIN");
  sqlite3_stmt* insert = db.prepare("INSERT INTO popasset VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)");
  for (int i = 0; i < count; ++i) {
    const AssetRow row = assetRow(i);
    const std::string acquired = row.acquired.dtos();
    const std::string* texts[] = {&row.code,     &row.serialNo, &row.descrip,
                                  &row.manufact, &row.supplier, &acquired};
    // SQLite numbers parameters from 1. The six texts fill 1 to 6, the empty scrapped date 7, the
    // next four texts 8 to 11, the flag 12 and refNo 13, so the order here must follow the CREATE
    // TABLE.
    int column = 1;
    for (const std::string* text : texts) {
      // SQLITE_TRANSIENT makes SQLite take its own copy, so the binding does not depend on the
      // row's strings, which go at the end of the pass. The empty literal below outlives the
      // statement and needs no copy.
      sqlite3_bind_text(insert, column++, text->c_str(), -1, SQLITE_TRANSIENT);
    }
    sqlite3_bind_text(insert, column++, "", -1, SQLITE_STATIC);
    for (const std::string* text : {&row.insulation, &row.voltage, &row.rating, &row.comments}) {
      sqlite3_bind_text(insert, column++, text->c_str(), -1, SQLITE_TRANSIENT);
    }
    sqlite3_bind_int(insert, column++, row.flag ? 1 : 0);
    sqlite3_bind_text(insert, column, row.refNo.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(insert) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db.db));
    // A statement must be reset before it can be bound and stepped again. Old bindings survive a
    // reset, but each pass binds all 13 anew.
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  db.exec("COMMIT");
}

const fs::path& sqliteBase() {
  static const fs::path path = [] {
    // The temporary connection closes at the end of this statement, after the commit, so the file
    // is complete before it is copied.
    insertAssets(*freshSqlite("base"), kRecords);
    return sqlitePath("base");
  }();
  return path;
}

std::unique_ptr<Sqlite> sqliteCopyOfBase(const std::string& name) {
  fs::remove(sqlitePath(name));
  fs::copy_file(sqliteBase(), sqlitePath(name));
  return std::make_unique<Sqlite>(sqlitePath(name));
}

// --- phases

// `batched`: the appends go in one AppendBatch, as SQLite's go in one transaction; otherwise
// each append is written at once.
void BM_Append_Engine(benchmark::State& state, bool batched) {
  for (auto _ : state) {
    // Removing the old files and creating an empty table stay out of the time. Closing the table
    // does count, since it is destroyed at the end of the pass with the clock running.
    state.PauseTiming();
    std::unique_ptr<Table> table = freshEngineTable("append");
    state.ResumeTiming();
    // Declared after the table so that it is destroyed before the table it refers to. Left empty
    // when not batched.
    std::optional<AppendBatch> batch;
    if (batched) batch.emplace(*table);
    appendAssets(*table, kRecords);
    if (batch) batch->commit();
  }
}

// The flag is ignored: SQLite inserts in one transaction either way, so both append phases are set
// against the same SQLite work.
void BM_Append_Sqlite(benchmark::State& state, bool) {
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<Sqlite> db = freshSqlite("append");
    state.ResumeTiming();
    insertAssets(*db, kRecords);
  }
}

void BM_Scan_Engine(benchmark::State& state) {
  // Builds the base table before the loop, so that only opening and scanning it are timed.
  engineBase();
  for (auto _ : state) {
    std::unique_ptr<Table> table = Table::open(engineBase());
    benchmark::DoNotOptimize(scanEngine(*table));
  }
}

void BM_Scan_Sqlite(benchmark::State& state) {
  sqliteBase();
  for (auto _ : state) {
    Sqlite db(sqliteBase());
    sqlite3_stmt* select = db.prepare("SELECT * FROM popasset");
    std::size_t sum = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
      for (int column = 0; column < 13; ++column) {
        // Asking for the text first converts the integer flag, so that sqlite3_column_bytes then
        // gives the length of that text. The 13 matches the columns of the table.
        sqlite3_column_text(select, column);
        sum += static_cast<std::size_t>(sqlite3_column_bytes(select, column));
      }
    }
    sqlite3_finalize(select);
    benchmark::DoNotOptimize(sum);
  }
}

void BM_Replace_Engine(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<Table> table = engineCopyOfBase("replace");
    state.ResumeTiming();
    // Visits each record and writes the field one record at a time, where the SQLite side does the
    // same change in a single UPDATE.
    for (table->goTop(); !table->eof(); table->skip())
      table->replace("VOLTAGE", Value{std::string("240V")});
  }
}

void BM_Replace_Sqlite(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<Sqlite> db = sqliteCopyOfBase("replace");
    state.ResumeTiming();
    db->exec("UPDATE popasset SET voltage = '240V'");
  }
}

// Each memo becomes another text of the same length, which fits its old blocks.
void BM_ReplaceMemo_Engine(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<Table> table = engineCopyOfBase("replacememo");
    state.ResumeTiming();
    for (table->goTop(); !table->eof(); table->skip()) {
      std::string comments = table->text("COMMENTS");
      // Seven characters replace seven, so the length stays: "Checked on site" becomes "Tested  on
      // site", with two spaces because the old one remains.
      comments.replace(0, 7, "Tested ");
      table->replace("COMMENTS", Value{std::move(comments)});
    }
  }
}

void BM_ReplaceMemo_Sqlite(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<Sqlite> db = sqliteCopyOfBase("replacememo");
    state.ResumeTiming();
    // substr counts from 1, so starting at 8 drops the first seven characters and gives the same
    // text as the engine side.
    db->exec("UPDATE popasset SET comments = 'Tested ' || substr(comments, 8)");
  }
}

void BM_DeletePack_Engine(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<Table> table = engineCopyOfBase("pack");
    state.ResumeTiming();
    // Takes records 10, 20, 30 and so on, which is 10,000 of the 100,000. SQLite numbers the rows
    // of its new table from 1 in insertion order, so rowid % 10 = 0 picks the same ones.
    for (std::uint32_t recno = 10; recno <= table->recordCount(); recno += 10) {
      table->go(recno);
      table->deleteRecord();
    }
    // Packs once, after the loop, because the loop finds its records by number and removing some
    // would renumber those behind them.
    table->pack();
  }
}

void BM_DeletePack_Sqlite(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<Sqlite> db = sqliteCopyOfBase("pack");
    state.ResumeTiming();
    db->exec("DELETE FROM popasset WHERE rowid % 10 = 0");
    // DELETE leaves the freed pages in the file; VACUUM rewrites the file without them, which is
    // the counterpart of the engine's pack.
    db->exec("VACUUM");
  }
}

// Memory a scan of a million records uses.
void BM_ScanMemory_Engine(benchmark::State& state) {
  // The million-record table is built once, before the first watch starts, so its appends are not
  // part of the measured scan.
  static const bool built = [] {
    appendAssets(*freshEngineTable("million"), kMemoryRecords);
    return true;
  }();
  benchmark::DoNotOptimize(built);
  std::optional<voltrell::bench::MemoryWatch> watch;
  for (auto _ : state) {
    watch.emplace();
    std::unique_ptr<Table> table = Table::open(engineTable("million"));
    scanEngine(*table, [&](std::uint32_t recno) {
      // One sample per 1,000 records gives 1,000 over the scan, enough to follow the heap without
      // sampling at each record.
      if (recno % 1000 == 0) watch->sample();
    });
    // Stops while the table is still open, so closing it lies outside the measurement. The watch
    // outlives the loop for the report below.
    watch->stop();
  }
  watch->report(state, "1,000,000-record scan", kMemoryLimitMiB);
}

}  // namespace

int main(int argc, char** argv) {
  using voltrell::bench::phase;
  using voltrell::bench::phasePair;
  // The last argument reaches both functions as batched; only the engine side acts on it.
  phasePair("append", BM_Append_Engine, BM_Append_Sqlite, true);
  phasePair("append_each_written", BM_Append_Engine, BM_Append_Sqlite, false);
  phasePair("scan", BM_Scan_Engine, BM_Scan_Sqlite);
  phasePair("replace", BM_Replace_Engine, BM_Replace_Sqlite);
  phasePair("replace_memo", BM_ReplaceMemo_Engine, BM_ReplaceMemo_Sqlite);
  phasePair("delete10+pack", BM_DeletePack_Engine, BM_DeletePack_Sqlite);
  phase("scan_memory_1M/engine", BM_ScanMemory_Engine);

  benchmark::Initialize(&argc, argv);
  // Names four of the six pairs, spelled as in the phasePair calls above; append_each_written and
  // replace_memo are given no figure.
  voltrell::bench::RatioReporter reporter(
      {{"append", 1.0}, {"scan", 1.0}, {"replace", 1.0}, {"delete10+pack", 1.0}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios(std::cout);
  benchmark::Shutdown();
  return 0;
}
