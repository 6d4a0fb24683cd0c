/*
 * Drives the table engine over files in a given FileSystem and aborts when a result breaks a rule.
 * A read-only exercise reads a table in record order, walks its orders in both directions under
 * both deleted settings, then opens a separate handle on the index to seek and check it. A repair
 * reindexes first and then treats disagreement with the records as fatal. An EngineError thrown
 * inside tolerate() ends just that step, while other exceptions pass through. The hide-deleted
 * setting is shared engine state, changed only during the walks.
 */
#include "exercise.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "engine/cdx/index_checker.h"
#include "engine/container.h"
#include "engine/dbf/table_files.h"
#include "engine/error.h"
#include "engine/table.h"
#include "engine/table_index.h"

namespace voltrell::fuzz {
namespace {

using engine::EngineError;
using engine::Table;

// Runs one step; an EngineError ends the step only, so that the steps after it still run.
template <typename Step>
void tolerate(Step&& step) {
  try {
    step();
  } catch (const EngineError&) {
  }
}

// Aborts instead of throwing, because the walks run inside tolerate(), which would swallow an
// EngineError.
[[noreturn]] void neverEnds(const char* direction, const std::string& tag) {
  std::fprintf(stderr, "A walk %s in tag %s did not end\n", direction, tag.c_str());
  std::abort();
}

// Shows or hides deleted records for the life of the object.
class DeletedHidden {
 public:
  explicit DeletedHidden(bool hide) : saved_(engine::engineSettings().hideDeleted) {
    engine::engineSettings().hideDeleted = hide;
  }
  // Runs on an exception too, so a walk that fails cannot leave the shared setting changed for
  // later steps.
  ~DeletedHidden() { engine::engineSettings().hideDeleted = saved_; }
  DeletedHidden(const DeletedHidden&) = delete;
  DeletedHidden& operator=(const DeletedHidden&) = delete;

 private:
  bool saved_;
};

// The values are dropped; decoding them is the point. Each field has its own tolerate(), so one
// bad field does not hide the ones after it.
void readFields(Table& table) {
  table.deleted();
  for (const engine::Field& field : table.fields()) {
    if (field.isSystem()) continue;
    tolerate([&] {
      table.get(field.name);
      table.isNull(field.name);
      table.text(field.name);
    });
  }
}

constexpr std::uint64_t kRecordsReadInAWalk = 16;

void readStructure(Table& table) {
  table.version();
  table.codePageMark();
  table.flags();
  table.lastUpdate();
  table.containerBacklink();
}

void readEveryRecord(Table& table) {
  const std::uint32_t count = table.recordCount();
  for (std::uint32_t recno = 1; recno <= count; ++recno) {
    // go() shares the step with the reads, so a record that cannot be reached is passed over and
    // the next one is still tried.
    tolerate([&] {
      table.go(recno);
      readFields(table);
    });
  }
}

// Walks a tag (or record order, for "") to its end and back to its start, asking whether each
// record reached is deleted, and reading the fields of the first few going forward when
// `readFirst` (all fields were read in record order before). Every step moves to another entry or
// record, and each takes at least a byte of the files, so a walk longer than `stepLimit` never
// ends.
void walkBothWays(Table& table, const std::string& tag, std::uint64_t stepLimit, bool readFirst) {
  table.setOrder(tag);
  std::uint64_t steps = 0;
  for (table.goTop(); !table.eof(); table.skip()) {
    // With a 100-byte table and a 50-byte index the limit is 158, so the 159th step aborts.
    if (++steps > stepLimit) neverEnds("forward", tag);
    if (readFirst && steps <= kRecordsReadInAWalk) readFields(table);
    table.deleted();
  }
  // The backward walk gets the whole allowance again.
  steps = 0;
  for (table.goBottom(); !table.bof(); table.skip(-1)) {
    if (++steps > stepLimit) neverEnds("backward", tag);
    table.deleted();
  }
  // Reverses direction mid-walk, which neither loop above does: with four or more entries, three
  // on and two back from the first lands on the second.
  tolerate([&] {
    table.goTop();
    table.skip(3);
    table.skip(-2);
    table.goBottom();
    table.skip(1);
  });
}

// A missing file counts as 0 bytes, so a table without an index still gets a step limit.
std::uint64_t sizeOf(engine::FileSystem& fs, const std::filesystem::path& path) {
  return fs.exists(path) ? fs.open(path, engine::OpenFlags::ReadOnly)->size() : 0;
}

// Returns null when there is no index file. The context points at the file system and the table's
// fields, and callers keep both alive longer than the index.
std::unique_ptr<engine::TableIndex> openIndexBeside(engine::FileSystem& fs, Table& table) {
  const auto path = engine::dbf::sidecarPath(fs, table.path(), engine::dbf::Sidecar::Index);
  if (!fs.exists(path)) return nullptr;
  engine::IndexContext context;
  context.fileSystem = &fs;
  context.path = path;
  context.fields = &table.fields();
  context.readOnly = true;
  context.codePageMark = table.codePageMark();
  // A failed salvage is ignored so that the open below still gets its try; an error from that open
  // goes to the caller.
  tolerate([&] { engine::salvageStructuralIndex(context); });
  return engine::openStructuralIndex(context);
}

// Seeks, in every tag, the whole key of a few records and the first half of it, and the
// first field's value as a typed key.
void seekKeysOfRecords(Table& table, engine::TableIndex& index) {
  const std::uint32_t count = table.recordCount();
  // First, middle and last: 10 records give 1, 6 and 10. An empty table gives 1, 1 and 0, all
  // skipped below; one record is simply tried three times.
  for (std::uint32_t recno : {1u, count / 2 + 1, count}) {
    if (recno == 0 || recno > count) continue;
    for (const engine::TagInfo& tag : index.tags()) {
      tolerate([&] {
        // The previous pass left a tag as the order, so record order is restored before going to a
        // record by number.
        table.setOrder("");
        table.go(recno);
        const auto bytes = table.record().bytes;
        // The record is copied before the table is used again, so the key is computed from bytes
        // owned here.
        const std::vector<std::uint8_t> record(bytes.begin(), bytes.end());
        const engine::Value first = table.get(table.fields().front().name);
        const std::optional<std::string> key =
            index.tag(tag.name).keyOf(engine::RecordView{&table.fields(), record});
        table.setOrder(tag.name);
        // A record may yield no key for this tag; then only the typed seek below runs. Half of a
        // 10-byte key is its first 5 bytes, and half of a 1-byte key is the empty string.
        if (key) {
          if (table.seek(*key)) readFields(table);
          table.seek(key->substr(0, key->size() / 2));
        }
        table.seek(first);
      });
    }
  }
}

// Returns the checker's list of problems, empty when index and records agree. The callback answers
// false for a record number outside 1 to count, so such an entry never reaches go().
std::vector<std::string> checkIndexAgainstRecords(Table& table, engine::TableIndex& index) {
  table.setOrder("");
  const std::uint32_t count = table.recordCount();
  return engine::cdx::checkIndex(index, [&](std::uint32_t recno, engine::RecordView& view) {
    if (recno < 1 || recno > count) return false;
    table.go(recno);
    view = table.record();
    return true;
  });
}

std::unique_ptr<Table> openReadOnly(engine::FileSystem& fs, const std::filesystem::path& path,
                                    bool repairIndex) {
  engine::OpenOptions options;
  options.readOnly = true;
  options.fileSystem = &fs;
  options.repairIndex = repairIndex;
  return Table::open(path, options);
}

}  // namespace

void exerciseTable(engine::FileSystem& fs, const std::filesystem::path& path) {
  std::unique_ptr<Table> table;
  try {
    table = openReadOnly(fs, path, false);
  } catch (const EngineError& e) {
    // Only a corrupt index earns a second open, with repair; any other EngineError ends the
    // exercise quietly. If the retry fails too, the table stays null.
    if (e.number() != static_cast<int>(engine::ErrorNumber::IndexCorrupt)) return;
    tolerate([&] { table = openReadOnly(fs, path, true); });
    if (!table) return;
  }
  readStructure(*table);
  readEveryRecord(*table);
  std::vector<std::string> orders{""};
  for (const engine::TagInfo& tag : table->tags()) orders.push_back(tag.name);
  const std::uint64_t stepLimit =
      sizeOf(fs, path) +
      sizeOf(fs, engine::dbf::sidecarPath(fs, path, engine::dbf::Sidecar::Index)) + 8;
  // The pass that shows deleted records comes first and is the one that reads fields. Each order
  // is its own step, so a damaged tag does not stop the others.
  for (bool hide : {false, true}) {
    DeletedHidden deleted(hide);
    for (const std::string& order : orders)
      tolerate([&] { walkBothWays(*table, order, stepLimit, !hide); });
  }
  tolerate([&] {
    std::unique_ptr<engine::TableIndex> index = openIndexBeside(fs, *table);
    if (!index) return;
    seekKeysOfRecords(*table, *index);
    // The problems are dropped here, since an arbitrary input may pair an index with records it
    // does not match; repairTable() is where they count.
    checkIndexAgainstRecords(*table, *index);
  });
}

void repairTable(engine::FileSystem& fs, const std::filesystem::path& path) {
  // A refused open or a failed reindex is an accepted outcome. The check is reached only once
  // reindex() has returned normally.
  tolerate([&] {
    engine::OpenOptions options;
    options.mode = engine::OpenMode::Exclusive;
    options.repairIndex = true;
    options.fileSystem = &fs;
    std::unique_ptr<Table> table = Table::open(path, options);
    table->reindex();
    std::unique_ptr<engine::TableIndex> index = openIndexBeside(fs, *table);
    if (!index) return;
    const std::vector<std::string> problems = checkIndexAgainstRecords(*table, *index);
    if (!problems.empty()) {
      std::fprintf(stderr, "After a reindex that succeeded: %s\n", problems.front().c_str());
      std::abort();
    }
  });
}

void exerciseContainer(engine::FileSystem& fs, const std::filesystem::path& dbc) {
  exerciseTable(fs, dbc);
  // exerciseTable() returns quietly when it cannot open the file, so the container open is tried
  // even then.
  tolerate([&] {
    engine::OpenOptions options;
    options.readOnly = true;
    options.fileSystem = &fs;
    auto container = engine::Container::open(dbc, options);
    container->tables();
  });
}

}  // namespace voltrell::fuzz
