// Compound index against SQLite indexes on the same work, in one run: a POPEVENT-like table
// of 500,000 tests with its two tags and a POPASSET-like table of 100,000 appliances with its
// four tags. Phases: build the tags; 100,000 random exact seeks; 100,000 prefix seeks each
// followed by a skip through the run and a full ordered scan in one tag, each reading a key
// field and, in a second phase, a field outside the key (the scan with the block walk, and
// again with the cursor); appends with every tag
// maintained (in one append batch, as SQLite's in one transaction, and each written at once);
// replaces of a key field, each written at once, in exclusive and in shared use (SQLite's in
// one transaction); delete 10% and pack (which rebuilds every tag). Then the memory a seek loop
// uses on a 1,000,000-record table (target: under 64 MiB of heap), and a block walk of it in tag
// order reading a field outside the key (target: under 8 MiB).

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "engine/table.h"
#include "engine/tag_walk.h"
#include "sqlite_database.h"

namespace {

namespace fs = std::filesystem;
using namespace voltrell::engine;
using voltrell::bench::scratchFolder;
using voltrell::bench::Sqlite;

// Tables are filled with count / 5 appliance numbers, so 500,000 tests fall on 100,000 appliances,
// five each. The lookups repeat that division and have to stay in step with it.
constexpr int kEvents = 500'000;
constexpr int kAssets = 100'000;
constexpr int kLookups = 100'000;
// Also the number of replaces, which touch every fifth record: 20,000 * 5 = 100,000 is exactly the
// last record of the appliance table. Raising this without kAssets would run past its end.
constexpr int kAppends = 20'000;
constexpr int kMemoryRecords = 1'000'000;
// Limits on the growth of the heap in use, not on the resident size; report() counts a growth
// equal to the limit as not met.
constexpr double kMemoryLimitMiB = 64.0;
constexpr double kWalkMemoryLimitMiB = 8.0;

// Ten characters, the width of ASSETNO and CODE, so keys joined from these fields line up. Blanks
// sort before digits in byte order, which makes text order the same as number order: 42 becomes
// eight blanks and "42", ahead of seven blanks and "100".
std::string rightAligned(int number) {
  char text[16];
  std::snprintf(text, sizeof text, "%10d", number);
  return text;
}

// Fills with blanks up to the width; a longer text would be cut to it.
std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// --- rows

struct EventRow {
  std::string assetNo, refNo, result, worker;
  Date edate;
};

// Makes row i from i alone, so the engine, SQLite and the lookups can each work out the same row
// again without storing it. The caller has to pass the same `assets` as the table was filled with,
// or the appliance numbers differ.
EventRow eventRow(int i, int assets) {
  EventRow row;
  // 7919 shares no factor with 100,000 or 200,000, so each stretch of `assets` rows visits every
  // appliance once in scattered order: row 0 gets 1, row 1 gets 7920, row 100,000 gets 1 again.
  // The LL matters, as 499,999 * 7919 does not fit a 32-bit int.
  row.assetNo = rightAligned(1 + static_cast<int>((i * 7919LL) % assets));
  // The tests of one appliance get different dates, so appliance and date together name one row.
  // With 100,000 appliances its next test is 100,000 rows on, and 3,700,000 % 9000 = 1000 days
  // later, wrapping within the 9000.
  row.edate = Date::fromJulianDay(2451545 + (i * 37) % 9000);
  row.refNo = padded("R" + std::to_string(i), 10);
  row.result = i % 17 == 0 ? "Fail" : "Pass";
  row.worker = "Worker " + std::to_string(i % 30);
  return row;
}

struct AssetRow {
  std::string code, serialNo, descrip, manufact, refNo;
};

// Row i becomes record i + 1 in a table filled from row 0, and its CODE is that same number. Rows
// from kAssets upwards continue the series for the append phases.
AssetRow assetRow(int i) {
  static const char* const kinds[] = {"Kettle", "Extension lead", "Desk lamp", "Monitor",
                                      "Drill",  "Toaster",        "Heater",    "Laptop charger"};
  AssetRow row;
  row.code = rightAligned(i + 1);
  // No serial number repeats in the rows used here: the highest i is 119,999, and 119,999 * 7 =
  // 839,993 stays under 900,000. All have seven digits.
  row.serialNo = "SN-" + std::to_string(1'000'000 + (i * 7) % 900'000);
  row.descrip = kinds[i % 8];
  row.manufact = "Maker " + std::to_string(i % 40);
  row.refNo = padded("R" + std::to_string(i * 3), 10);
  return row;
}

// Same fields in the same order as the columns of the SQLite table popevent, whose inserts bind by
// position.
const std::vector<FieldSpec>& eventFields() {
  static const std::vector<FieldSpec> fields = {
      {"ASSETNO", FieldType::Character, 10},    {"EDATE", FieldType::Date, 8},
      {"REFNO", FieldType::Character, 10},      {"VISUALTEST", FieldType::Character, 30},
      {"EARTHBOND", FieldType::Character, 30},  {"CONTINUITY", FieldType::Character, 30},
      {"INSULATION", FieldType::Character, 30}, {"OPERATION", FieldType::Character, 30},
      {"OTHER", FieldType::Character, 30},      {"WORKER", FieldType::Character, 30},
      {"PERIOD", FieldType::Numeric, 5},        {"RENEW", FieldType::Date, 8},
  };
  return fields;
}

// Same order as the columns of popasset, for the same reason.
const std::vector<FieldSpec>& assetFields() {
  static const std::vector<FieldSpec> fields = {
      {"CODE", FieldType::Character, 10},     {"SERIALNO", FieldType::Character, 30},
      {"DESCRIP", FieldType::Character, 30},  {"MANUFACT", FieldType::Character, 30},
      {"SUPPLIER", FieldType::Character, 30}, {"ACQUIRED", FieldType::Date, 8},
      {"VOLTAGE", FieldType::Character, 30},  {"REFNO", FieldType::Character, 10},
  };
  return fields;
}

TagSpec tag(const char* name, const char* expression) {
  TagSpec spec;
  spec.name = name;
  spec.expression = expression;
  return spec;
}

// The key is the fields' text joined at full width: ASSETNO takes 10 characters and DTOS(EDATE) 8,
// so a POPEVNT1 key has 18. The exact seeks build that whole string, the prefix seeks only its
// first 10 characters.
const std::vector<TagSpec> kEventTags = {tag("POPEVNT1", "ASSETNO+DTOS(EDATE)"),
                                         tag("POPEVNT2", "ASSETNO+REFNO")};
const std::vector<TagSpec> kAssetTags = {tag("POPASS1", "CODE"), tag("POPASS2", "DESCRIP+SERIALNO"),
                                         tag("POPASS3", "SERIALNO+MANUFACT"),
                                         tag("POPASS4", "REFNO+CODE")};

// --- engine side

fs::path enginePath(const std::string& name) { return scratchFolder() / (name + ".dbf"); }

std::unique_ptr<Table> openExclusive(const std::string& name) {
  OpenOptions options;
  options.mode = OpenMode::Exclusive;
  return Table::open(enginePath(name), options);
}

// OTHER is not given a value here; insertEvents binds an empty text in its place.
void appendEvent(Table& table, const EventRow& row) {
  table.append({{"ASSETNO", row.assetNo},
                {"EDATE", row.edate},
                {"REFNO", row.refNo},
                {"VISUALTEST", row.result},
                {"EARTHBOND", row.result},
                {"CONTINUITY", row.result},
                {"INSULATION", row.result},
                {"OPERATION", row.result},
                {"WORKER", row.worker},
                {"PERIOD", 12.0},
                {"RENEW", row.edate.addDays(365)}});
}

// ACQUIRED is left out, matched by an empty text in insertAssets.
void appendAsset(Table& table, const AssetRow& row) {
  table.append({{"CODE", row.code},
                {"SERIALNO", row.serialNo},
                {"DESCRIP", row.descrip},
                {"MANUFACT", row.manufact},
                {"SUPPLIER", std::string("Supplier")},
                {"VOLTAGE", std::string("230V")},
                {"REFNO", row.refNo}});
}

// Tables without tags, built once; phases work on copies.
const std::string& engineEvents(int count, const std::string& name) {
  // Keyed by name alone: a second call with the same name and another count returns the table
  // already built. Use a name for one count only.
  static std::map<std::string, std::string> built;
  if (!built.count(name)) {
    // The name is recorded only after the last append, so if filling throws, the next call comes
    // here again and has to clear the partial table first.
    for (const char* ext : {".dbf", ".cdx"}) fs::remove(scratchFolder() / (name + ext));
    Table::create(enginePath(name), eventFields());
    auto table = openExclusive(name);
    for (int i = 0; i < count; ++i) appendEvent(*table, eventRow(i, count / 5));
    built[name] = name;
  }
  return built[name];
}

// The static's initialiser runs once, and the table is closed when it returns, before a phase
// copies it.
const std::string& engineAssets() {
  static const std::string name = [] {
    Table::create(enginePath("assets"), assetFields());
    auto table = openExclusive("assets");
    for (int i = 0; i < kAssets; ++i) appendAsset(*table, assetRow(i));
    return std::string("assets");
  }();
  return name;
}

// Opens a copy for exclusive use, leaving the source as it was. The source has to be built and
// closed already; this function does not build it.
std::unique_ptr<Table> engineCopy(const std::string& from, const std::string& to) {
  for (const char* ext : {".dbf", ".cdx"}) {
    // Removed even when the source has no index: otherwise the index of an earlier copy would stay
    // beside the new records. copy_file would also fail on an existing target.
    fs::remove(scratchFolder() / (to + ext));
    if (fs::exists(scratchFolder() / (from + ext))) {
      fs::copy_file(scratchFolder() / (from + ext), scratchFolder() / (to + ext));
    }
  }
  return openExclusive(to);
}

// All of a table's tags from one pass over its records, as CREATE INDEX after a bulk load.
void buildTags(Table& table, const std::vector<TagSpec>& tags) { table.createTags(tags); }

// Event tables with their tags, built once.
const std::string& indexedEvents(int count, const std::string& name) {
  static std::map<std::string, std::string> built;
  if (!built.count(name)) {
    // The untagged table keeps its own name: "events" is copied from "events_plain", which the
    // build phase uses too, so it is filled once. The opened copy is closed at the end of this
    // statement, before others open it.
    buildTags(*engineCopy(engineEvents(count, name + "_plain"), name), kEventTags);
    built[name] = name;
  }
  return built[name];
}

// --- SQLite side

fs::path sqlitePath(const std::string& name) { return scratchFolder() / (name + ".sqlite"); }

// The same columns in the same order as the expressions in kEventTags; changing one list without
// the other would make the phases compare different work.
const char* kEventIndexes =
    "CREATE INDEX popevnt1 ON popevent (assetno, edate);"
    "CREATE INDEX popevnt2 ON popevent (assetno, refno);";
// Counterpart of kAssetTags, index for tag.
const char* kAssetIndexes =
    "CREATE INDEX popass1 ON popasset (code);"
    "CREATE INDEX popass2 ON popasset (descrip, serialno);"
    "CREATE INDEX popass3 ON popasset (serialno, manufact);"
    "CREATE INDEX popass4 ON popasset (refno, code);";

// Inserts rows from up to from + count - 1. It opens no transaction itself: callers put BEGIN and
// COMMIT around it, without which SQLite would commit each row separately.
void insertEvents(Sqlite& db, int from, int count, int assets) {
  sqlite3_stmt* insert = db.prepare("INSERT INTO popevent VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
  for (int i = from; i < from + count; ++i) {
    const EventRow row = eventRow(i, assets);
    const std::string edate = row.edate.dtos();
    const std::string renew = row.edate.addDays(365).dtos();
    const std::string* texts[] = {&row.assetNo, &edate,      &row.refNo,  &row.result,
                                  &row.result,  &row.result, &row.result, &row.result};
    // Parameters count from 1. The loop binds 1 to 8, ASSETNO to OPERATION; then come 9 for OTHER,
    // 10 for WORKER, 11 for PERIOD and 12 for RENEW.
    int column = 1;
    for (const std::string* text : texts)
      sqlite3_bind_text(insert, column++, text->c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, column++, "", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, column++, row.worker.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(insert, column++, 12);
    sqlite3_bind_text(insert, column, renew.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(insert) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db.db));
    // The statement has to be reset before its parameters can be bound again for the next row.
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
}

// `from` is the first row number, not a record number: the append phase passes kAssets to carry on
// after the rows already there.
void insertAssets(Sqlite& db, int from, int count) {
  sqlite3_stmt* insert = db.prepare("INSERT INTO popasset VALUES (?,?,?,?,?,?,?,?)");
  for (int i = from; i < from + count; ++i) {
    const AssetRow row = assetRow(i);
    const std::string* texts[] = {&row.code, &row.serialNo, &row.descrip, &row.manufact};
    // The loop binds 1 to 4; SUPPLIER, ACQUIRED, VOLTAGE and REFNO follow as 5 to 8. SQLITE_STATIC
    // suits the literals, which outlive the statement, while the row's strings end with each pass
    // and have to be copied.
    int column = 1;
    for (const std::string* text : texts)
      sqlite3_bind_text(insert, column++, text->c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, column++, "Supplier", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, column++, "", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, column++, "230V", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, column, row.refNo.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(insert) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db.db));
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
}

// Filled on the first call and kept without indexes, so that the build phase can time their
// creation on a copy. The connection closes when the initialiser returns, before the path is
// handed out.
const fs::path& sqliteEvents() {
  static const fs::path path = [] {
    fs::remove(sqlitePath("events_plain"));
    Sqlite db(sqlitePath("events_plain"));
    db.exec(
        "CREATE TABLE popevent (assetno TEXT, edate TEXT, refno TEXT, visualtest TEXT,"
        " earthbond TEXT, continuity TEXT, insulation TEXT, operation TEXT, other TEXT,"
        " worker TEXT, period INTEGER, renew TEXT)");
    db.exec("BEGIN");
    insertEvents(db, 0, kEvents, kEvents / 5);
    db.exec("COMMIT");
    return sqlitePath("events_plain");
  }();
  return path;
}

// Works as sqliteEvents does, with rowids 1 to 100,000 following the row order, which the replace
// phase relies on.
const fs::path& sqliteAssets() {
  static const fs::path path = [] {
    fs::remove(sqlitePath("assets_plain"));
    Sqlite db(sqlitePath("assets_plain"));
    db.exec(
        "CREATE TABLE popasset (code TEXT, serialno TEXT, descrip TEXT, manufact TEXT,"
        " supplier TEXT, acquired TEXT, voltage TEXT, refno TEXT)");
    db.exec("BEGIN");
    insertAssets(db, 0, kAssets);
    db.exec("COMMIT");
    return sqlitePath("assets_plain");
  }();
  return path;
}

// One copy is enough here, since SQLite keeps a table's indexes in the same database file. The old
// target goes first because copy_file refuses to overwrite.
std::unique_ptr<Sqlite> sqliteCopy(const fs::path& from, const std::string& to) {
  fs::remove(sqlitePath(to));
  fs::copy_file(from, sqlitePath(to));
  return std::make_unique<Sqlite>(sqlitePath(to));
}

// The connection that builds the indexes is a temporary and closes at the end of its statement, so
// readers open a finished database.
const fs::path& sqliteIndexedEvents() {
  static const fs::path path = [] {
    sqliteCopy(sqliteEvents(), "events")->exec(kEventIndexes);
    return sqlitePath("events");
  }();
  return path;
}

// The records the lookups ask for, the same on both sides.
std::vector<int> lookupRows(int count, int rows) {
  // The fixed seed gives the same list on each call, so both sides look up the same rows in the
  // same order. A row can come up more than once.
  std::mt19937 random(42);
  std::vector<int> out;
  for (int i = 0; i < count; ++i)
    out.push_back(static_cast<int>(random() % static_cast<unsigned>(rows)));
  return out;
}

// --- phases

void BM_Build_Engine(benchmark::State& state) {
  // Built before the loop, outside the timing; the copies below rely on these two tables existing.
  engineEvents(kEvents, "events_plain");
  engineAssets();
  for (auto _ : state) {
    state.PauseTiming();
    // Each pass needs tables without tags, so the copying is left out of the time. The tables
    // close at the end of the loop body, while the clock runs, so the cost of closing counts on
    // both sides.
    auto events = engineCopy("events_plain", "build_events");
    auto assets = engineCopy("assets", "build_assets");
    state.ResumeTiming();
    buildTags(*events, kEventTags);
    buildTags(*assets, kAssetTags);
  }
}

void BM_Build_Sqlite(benchmark::State& state) {
  // Called for their effect: the tables are filled now, not in the loop.
  sqliteEvents();
  sqliteAssets();
  for (auto _ : state) {
    state.PauseTiming();
    auto events = sqliteCopy(sqliteEvents(), "build_events");
    auto assets = sqliteCopy(sqliteAssets(), "build_assets");
    state.ResumeTiming();
    events->exec(kEventIndexes);
    assets->exec(kAssetIndexes);
  }
}

void BM_Seek_Engine(benchmark::State& state) {
  const std::string& name = indexedEvents(kEvents, "events");
  const std::vector<int> rows = lookupRows(kLookups, kEvents);
  for (auto _ : state) {
    auto table = Table::open(enginePath(name));
    table->setOrder("POPEVNT1");
    std::size_t found = 0;
    for (int i : rows) {
      // Works out the key inside the timed loop, as the SQLite side does, so both ratios carry the
      // same small extra cost.
      const EventRow row = eventRow(i, kEvents / 5);
      found += table->seek(row.assetNo + row.edate.dtos()) ? 1 : 0;
    }
    // Each key comes from a row in the table, so a single miss means the index or the key is
    // wrong, and the time would be worthless.
    if (found != rows.size()) throw std::runtime_error("engine seek missed");
  }
}

void BM_Seek_Sqlite(benchmark::State& state) {
  const fs::path& path = sqliteIndexedEvents();
  const std::vector<int> rows = lookupRows(kLookups, kEvents);
  for (auto _ : state) {
    Sqlite db(path);
    // Prepared once for all lookups; each pass binds the two key columns, takes one row and resets
    // the statement.
    sqlite3_stmt* select =
        db.prepare("SELECT rowid FROM popevent WHERE assetno = ? AND edate = ? LIMIT 1");
    std::size_t found = 0;
    for (int i : rows) {
      const EventRow row = eventRow(i, kEvents / 5);
      const std::string edate = row.edate.dtos();
      sqlite3_bind_text(select, 1, row.assetNo.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(select, 2, edate.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(select) == SQLITE_ROW) ++found;
      sqlite3_reset(select);
    }
    sqlite3_finalize(select);
    if (found != rows.size()) throw std::runtime_error("sqlite seek missed");
  }
}

// `field` as in the ordered scan: EDATE is in the tag's key, WORKER is not.
void BM_PrefixRun_Engine(benchmark::State& state, const char* field) {
  const std::string& name = indexedEvents(kEvents, "events");
  const std::vector<int> rows = lookupRows(kLookups, kEvents);
  for (auto _ : state) {
    auto table = Table::open(enginePath(name));
    table->setOrder("POPEVNT1");
    std::int64_t sum = 0;
    for (int i : rows) {
      const std::string asset = eventRow(i, kEvents / 5).assetNo;
      // Seeks with the 10 characters of ASSETNO out of an 18-character key, which lands on the
      // appliance's first test; skipping then follows the dates.
      for (bool more = table->seek(asset); more && !table->eof(); table->skip()) {
        // The tag goes straight on to the next appliance, so this is what ends the run. With five
        // tests each, 100,000 seeks read 500,000 records.
        if (table->text("ASSETNO") != asset) break;
        sum += static_cast<std::int64_t>(table->text(field).size());
      }
    }
    // Makes the sum count as used, so the compiler can't drop the reads.
    benchmark::DoNotOptimize(sum);
  }
}

void BM_PrefixRun_Sqlite(benchmark::State& state, const char* field) {
  const fs::path& path = sqliteIndexedEvents();
  const std::vector<int> rows = lookupRows(kLookups, kEvents);
  for (auto _ : state) {
    Sqlite db(path);
    // A column name can't be a bound parameter, so it is put into the text. The ORDER BY follows
    // the columns of popevnt1, which can deliver the rows without a sort.
    sqlite3_stmt* select = db.prepare(("SELECT " + std::string(field) +
                                       " FROM popevent WHERE assetno = ? ORDER BY assetno, edate")
                                          .c_str());
    std::size_t sum = 0;
    for (int i : rows) {
      const std::string asset = eventRow(i, kEvents / 5).assetNo;
      sqlite3_bind_text(select, 1, asset.c_str(), -1, SQLITE_TRANSIENT);
      while (sqlite3_step(select) == SQLITE_ROW) {
        sum += static_cast<std::size_t>(sqlite3_column_bytes(select, 0));
      }
      sqlite3_reset(select);
    }
    sqlite3_finalize(select);
    benchmark::DoNotOptimize(sum);
  }
}

// `field` is read from every record: ASSETNO is part of the key, which SQLite answers from its
// index alone (the block walk from its keys too); WORKER is not, so SQLite too has to fetch
// each row.
void BM_OrderedScan_Engine(benchmark::State& state, const char* field) {
  const std::string& name = indexedEvents(kEvents, "events");
  for (auto _ : state) {
    auto table = Table::open(enginePath(name));
    const Field& wanted = table->field(field);
    // Declared after the table it walks, so it is destroyed before it. Each next() brings a block
    // of records, and stored() reads a field of the i-th one in it.
    TagWalk walk(*table, "POPEVNT1");
    walk.readOnly({&wanted});
    std::size_t sum = 0;
    while (walk.next()) {
      for (std::size_t i = 0; i < walk.size(); ++i) sum += walk.stored(i, wanted).size();
    }
    // Catches a walk that ended at once, which would otherwise show as a very good time.
    if (sum == 0) throw std::runtime_error("engine scan read nothing");
  }
}

// The same scan with the cursor, a record at a time.
void BM_OrderedScanCursor_Engine(benchmark::State& state, const char* field) {
  const std::string& name = indexedEvents(kEvents, "events");
  for (auto _ : state) {
    auto table = Table::open(enginePath(name));
    table->setOrder("POPEVNT1");
    std::size_t sum = 0;
    // Reads by moving the table's own position, one tag entry per skip, where the block walk above
    // gets many records per call.
    for (table->goTop(); !table->eof(); table->skip()) sum += table->text(field).size();
    if (sum == 0) throw std::runtime_error("engine scan read nothing");
  }
}

// Serves both engine scans as the SQLite side, so the block walk and the cursor are measured
// against the same query.
void BM_OrderedScan_Sqlite(benchmark::State& state, const char* field) {
  const fs::path& path = sqliteIndexedEvents();
  for (auto _ : state) {
    Sqlite db(path);
    sqlite3_stmt* select = db.prepare(
        ("SELECT " + std::string(field) + " FROM popevent ORDER BY assetno, edate").c_str());
    std::size_t sum = 0;
    while (sqlite3_step(select) == SQLITE_ROW)
      sum += static_cast<std::size_t>(sqlite3_column_bytes(select, 0));
    sqlite3_finalize(select);
    benchmark::DoNotOptimize(sum);
  }
}

// `batched`: the appends go in one AppendBatch, as SQLite's go in one transaction; otherwise
// each append is written at once.
void BM_Append_Engine(benchmark::State& state, bool batched) {
  engineAssets();
  for (auto _ : state) {
    state.PauseTiming();
    auto table = engineCopy("assets", "append_assets");
    buildTags(*table, kAssetTags);
    state.ResumeTiming();
    // Stays empty when not batched. It is declared after the table and so goes away first.
    std::optional<AppendBatch> batch;
    if (batched) batch.emplace(*table);
    // Rows 100,000 to 119,999, with codes 100,001 to 120,000 that the table doesn't hold yet.
    for (int i = kAssets; i < kAssets + kAppends; ++i) appendAsset(*table, assetRow(i));
    // Inside the timed part, as SQLite's COMMIT is.
    if (batch) batch->commit();
  }
}

// The flag is there only because phasePair passes the same arguments to both sides. SQLite uses
// one transaction either way, so the phase with single writes sets the engine's separate writes
// against a single commit.
void BM_Append_Sqlite(benchmark::State& state, bool) {
  for (auto _ : state) {
    state.PauseTiming();
    auto db = sqliteCopy(sqliteAssets(), "append_assets");
    db->exec(kAssetIndexes);
    state.ResumeTiming();
    db->exec("BEGIN");
    insertAssets(*db, kAssets, kAppends);
    db->exec("COMMIT");
  }
}

// The new SERIALNO (a key field of two of the four tags) of every fifth record.
std::string newSerial(int i) { return "SN-R" + std::to_string(i); }

// Replaces a key field of kAppends records, each written at once, in exclusive or shared use
// (where each replace also takes the record and index locks).
void BM_ReplaceKey_Engine(benchmark::State& state, OpenMode mode) {
  engineAssets();
  for (auto _ : state) {
    state.PauseTiming();
    // The tags are built through an exclusive copy that closes at the end of this statement; only
    // then can the table be opened again in the mode being measured.
    buildTags(*engineCopy("assets", "replace_assets"), kAssetTags);
    OpenOptions options;
    options.mode = mode;
    auto table = Table::open(enginePath("replace_assets"), options);
    state.ResumeTiming();
    for (int i = 1; i <= kAppends; ++i) {
      // Records 5, 10, up to 100,000, the last one in the table.
      table->go(static_cast<std::uint32_t>(i * 5));
      // The old serials start with "SN-1" and the new ones with "SN-R", so the value differs each
      // time and the keys of POPASS2 and POPASS3 have to move.
      table->replace("SERIALNO", Value{newSerial(i)});
    }
  }
}

// The open mode is taken and ignored, to fit phasePair; both replace phases get the same SQLite
// run.
void BM_ReplaceKey_Sqlite(benchmark::State& state, OpenMode) {
  for (auto _ : state) {
    state.PauseTiming();
    auto db = sqliteCopy(sqliteAssets(), "replace_assets");
    db->exec(kAssetIndexes);
    state.ResumeTiming();
    db->exec("BEGIN");
    sqlite3_stmt* update = db->prepare("UPDATE popasset SET serialno = ? WHERE rowid = ?");
    for (int i = 1; i <= kAppends; ++i) {
      const std::string serial = newSerial(i);
      sqlite3_bind_text(update, 1, serial.c_str(), -1, SQLITE_TRANSIENT);
      // Rows went into an empty table in order, so the rowid equals the engine's record number and
      // both sides change the same rows.
      sqlite3_bind_int(update, 2, i * 5);
      if (sqlite3_step(update) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db->db));
      sqlite3_reset(update);
    }
    sqlite3_finalize(update);
    db->exec("COMMIT");
  }
}

void BM_Pack_Engine(benchmark::State& state) {
  const std::string& name = indexedEvents(kEvents, "events");
  for (auto _ : state) {
    state.PauseTiming();
    auto table = engineCopy(name, "pack_events");
    state.ResumeTiming();
    // Deletes records 10, 20, up to 500,000: 50,000 records, the same ones as rowid % 10 = 0 picks
    // in SQLite.
    for (std::uint32_t recno = 10; recno <= table->recordCount(); recno += 10) {
      table->go(recno);
      table->deleteRecord();
    }
    table->pack();
  }
}

void BM_Pack_Sqlite(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto db = sqliteCopy(sqliteIndexedEvents(), "pack_events");
    state.ResumeTiming();
    // Runs outside a transaction, as VACUUM can't be used within one. VACUUM then rewrites the
    // database without the freed space and REINDEX builds the indexes anew, the counterpart of
    // pack().
    db->exec("DELETE FROM popevent WHERE rowid % 10 = 0");
    db->exec("VACUUM");
    db->exec("REINDEX");
  }
}

// Memory that 100,000 random seeks use on a table of a million records.
void BM_SeekMemory_Engine(benchmark::State& state) {
  // Shared with the walk below; whichever phase runs first builds it, before the watch starts, so
  // the building is not counted.
  const std::string& name = indexedEvents(kMemoryRecords, "million");
  const std::vector<int> rows = lookupRows(kLookups, kMemoryRecords);
  // Optional so that it can start inside the loop, once the lookup rows are allocated, and still
  // be there to report afterwards.
  std::optional<voltrell::bench::MemoryWatch> watch;
  for (auto _ : state) {
    watch.emplace();
    auto table = Table::open(enginePath(name));
    table->setOrder("POPEVNT1");
    int done = 0;
    for (int i : rows) {
      const EventRow row = eventRow(i, kMemoryRecords / 5);
      table->seek(row.assetNo + row.edate.dtos());
      // The heap is measured 100 times over the 100,000 seeks; a peak between two samples goes
      // unseen.
      if (++done % 1000 == 0) watch->sample();
    }
    // Taken while the table is still open, so what it holds in memory is part of the last sample.
    watch->stop();
  }
  watch->report(state, "100,000 seeks on 1,000,000 records", kMemoryLimitMiB);
}

// Memory that a block walk in tag order uses on a table of a million records, reading a field
// outside the key from every record.
void BM_WalkMemory_Engine(benchmark::State& state) {
  const std::string& name = indexedEvents(kMemoryRecords, "million");
  std::optional<voltrell::bench::MemoryWatch> watch;
  for (auto _ : state) {
    watch.emplace();
    auto table = Table::open(enginePath(name));
    const Field& worker = table->field("WORKER");
    TagWalk walk(*table, "POPEVNT1");
    std::size_t seen = 0;
    std::size_t blocks = 0;
    while (walk.next()) {
      // WORKER is filled in each row ("Worker 0" to "Worker 29"), so each record visited adds one.
      for (std::size_t i = 0; i < walk.size(); ++i) seen += walk.stored(i, worker).empty() ? 0 : 1;
      // Sampled every 256 blocks, plus once in stop(), which also covers a walk of fewer blocks.
      if (++blocks % 256 == 0) watch->sample();
    }
    watch->stop();
    // An equal count shows that the walk reached the whole table; low memory from a walk cut short
    // would mean nothing.
    if (seen != kMemoryRecords) throw std::runtime_error("engine walk missed records");
  }
  // Needs at least one pass of the loop to have created the watch; phase() registers exactly one.
  watch->report(state, "block walk of 1,000,000 records in tag order", kWalkMemoryLimitMiB);
}

}  // namespace

// Registers the phases, runs them and then prints the ratios. Registering measures nothing yet,
// and the ratios exist only once the reporter has received the runs.
int main(int argc, char** argv) {
  using voltrell::bench::phase;
  using voltrell::bench::phasePair;
  phasePair("build_tags", BM_Build_Engine, BM_Build_Sqlite);
  phasePair("seek_exact", BM_Seek_Engine, BM_Seek_Sqlite);
  phasePair("seek_prefix_run", BM_PrefixRun_Engine, BM_PrefixRun_Sqlite, "EDATE");
  phasePair("seek_prefix_run_record", BM_PrefixRun_Engine, BM_PrefixRun_Sqlite, "WORKER");
  phasePair("ordered_scan", BM_OrderedScan_Engine, BM_OrderedScan_Sqlite, "ASSETNO");
  phasePair("ordered_scan_record", BM_OrderedScan_Engine, BM_OrderedScan_Sqlite, "WORKER");
  // SQLite's scan is run again under this name, since the reporter pairs the two sides by phase
  // name.
  phasePair("ordered_scan_cursor", BM_OrderedScanCursor_Engine, BM_OrderedScan_Sqlite, "ASSETNO");
  phasePair("ordered_scan_record_cursor", BM_OrderedScanCursor_Engine, BM_OrderedScan_Sqlite,
            "WORKER");
  phasePair("append_4_tags", BM_Append_Engine, BM_Append_Sqlite, true);
  phasePair("append_4_tags_each_written", BM_Append_Engine, BM_Append_Sqlite, false);
  phasePair("replace_key_each_written", BM_ReplaceKey_Engine, BM_ReplaceKey_Sqlite,
            OpenMode::Exclusive);
  phasePair("replace_key_shared", BM_ReplaceKey_Engine, BM_ReplaceKey_Sqlite, OpenMode::Shared);
  phasePair("delete10+pack+reindex", BM_Pack_Engine, BM_Pack_Sqlite);
  // These have no SQLite side and so no ratio line; their verdict comes from the watch's own
  // report.
  phase("seek_memory_1M/engine", BM_SeekMemory_Engine);
  phase("walk_memory_1M/engine", BM_WalkMemory_Engine);

  benchmark::Initialize(&argc, argv);
  // The keys have to match the phase names exactly. A phase not listed, such as
  // replace_key_shared, still gets its ratio but no verdict. With 0.5 for seek_exact, 40 ms
  // against SQLite's 100 ms is 0.40 and met.
  voltrell::bench::RatioReporter reporter({{"build_tags", 1.0},
                                           {"seek_exact", 0.5},
                                           {"seek_prefix_run", 0.5},
                                           {"seek_prefix_run_record", 0.5},
                                           {"ordered_scan", 0.8},
                                           {"ordered_scan_record", 0.4},
                                           {"append_4_tags", 1.0}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios(std::cout);
  benchmark::Shutdown();
  return 0;
}
