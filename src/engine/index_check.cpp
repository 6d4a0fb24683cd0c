/*
 * Opens the table read-only, finds its index file by name in the same folder and compares that
 * with the index flag in the table. Only when the two agree that there is an index does it open
 * that index and check it against the records. What it finds comes back as lines in `problems`. A
 * corrupt-index error becomes such a line too, while other engine errors go on to the caller.
 */
#include "engine/index_check.h"

#include <memory>
#include <system_error>

#include "engine/cdx/index_checker.h"
#include "engine/dbf/dbf_format.h"
#include "engine/dbf/table_files.h"
#include "engine/error.h"
#include "engine/table.h"
#include "engine/table_index.h"
#include "engine/text_case.h"

namespace voltrell::engine {
namespace {

// NAME.CDX beside the table (NAME.DCX beside a container), its extension in any case; empty
// when there is none.
std::filesystem::path indexBeside(const std::filesystem::path& table) {
  // A bare name such as "orders.dbf" has an empty parent path, which cannot be iterated, so "."
  // stands in for it.
  std::filesystem::path folder = table.parent_path().empty() ? "." : table.parent_path();
  const bool container = dbf::isContainerPath(table);
  std::string wanted = toUpper(table.stem().string() + (container ? ".dcx" : ".cdx"));
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (toUpper(entry.path().filename().string()) == wanted) return entry.path();
  }
  return {};
}

}  // namespace

namespace {

IndexCheck checkOpenedIndex(const std::filesystem::path& path) {
  OpenOptions options;
  options.readOnly = true;
  auto table = Table::open(path, options);
  IndexCheck check;
  check.records = table->recordCount();
  const std::filesystem::path indexPath = indexBeside(path);
  const bool flagged = (table->flags() & dbf::kFlagCdx) != 0;
  if (indexPath.empty()) {
    if (flagged) check.problems.push_back("The table is marked as indexed but has no index file.");
    return check;
  }
  if (!flagged) {
    check.problems.push_back("The table is not marked as indexed but " +
                             indexPath.filename().string() + " exists.");
    return check;
  }
  IndexContext context;
  context.fileSystem = &FileSystem::real();
  context.path = indexPath;
  context.fields = &table->fields();
  context.mode = OpenMode::Shared;
  context.readOnly = true;
  context.codePageMark = table->codePageMark();
  std::unique_ptr<TableIndex> index = openStructuralIndex(context);
  check.hasIndex = true;
  check.tags = index->tags().size();
  // The lambda fetches records for the checker. Record numbers run from 1 to `check.records`; one
  // outside that range gets false and never reaches `go`.
  check.problems = cdx::checkIndex(*index, [&](std::uint32_t recno, RecordView& view) {
    if (recno < 1 || recno > check.records) return false;
    table->go(recno);
    view = table->record();
    return true;
  });
  return check;
}

}  // namespace

IndexCheck checkTableIndex(const std::filesystem::path& path) {
  try {
    return checkOpenedIndex(path);
  } catch (const EngineError& e) {
    // A damaged index is what the check looks for: a finding, not an unreadable table.
    if (e.number() != static_cast<int>(ErrorNumber::IndexCorrupt)) throw;
    // The result begun in checkOpenedIndex was lost with the exception, so this one reports no
    // index, 0 tags and 0 records beside its single problem.
    IndexCheck check;
    check.problems.push_back(e.what());
    return check;
  }
}

}  // namespace voltrell::engine
