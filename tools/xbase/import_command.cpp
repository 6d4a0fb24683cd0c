/*
 * Appends a CSV file to a table in two passes: the whole file is parsed and converted to typed
 * values first, and the table is written only when that pass gathered no refusal. Header fields
 * and record cells are matched by position, with a null holding the place of a name the table does
 * not know. The header check and the record check add to one list of refusals, so a single run
 * reports the problems of both. A CSV syntax error or a file without records ends the run before
 * either check.
 */
#include "import_command.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <utility>

#include "command_support.h"
#include "csv.h"
#include "engine/codepage.h"
#include "engine/error.h"
#include "engine/table.h"
#include "engine/text_case.h"
#include "field_text.h"

namespace voltrell::xbase {
namespace {

using engine::Field;
using engine::Table;
using engine::Value;

using Row = std::vector<std::pair<std::string, Value>>;

// Strips spaces and tabs only. For "  NAME\t" the first kept position is 2 and the last is 5, so
// four characters are copied; a blank cell has no such position and gives an empty string.
std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return "";
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// The fields the header line names, in its order; refusals go to `refusals`.
std::vector<const Field*> headerFields(const Table& table, const CsvRecord& header,
                                       std::vector<std::string>& refusals) {
  std::vector<const Field*> fields;
  std::map<std::string, int> seen;
  for (const std::string& cell : header.fields) {
    const std::string name = engine::toUpper(trimmed(cell));
    const Field* field = table.hasField(name) ? &table.field(name) : nullptr;
    // System fields are refused in the same words as unknown ones, so a CSV cannot set them.
    if (field == nullptr || field->isSystem()) {
      refusals.push_back("line " + std::to_string(header.line) + ": the table has no field \"" +
                         trimmed(cell) + "\"");
    } else if (seen[name]++ > 0) {
      // The count was zero at the first naming, so that one passes and each repeat is refused.
      refusals.push_back("line " + std::to_string(header.line) + ": field " + name +
                         " is named twice");
    }
    // An unknown name still takes a slot, as a null. Without it the later columns would shift, and
    // the width check would compare records against too short a header.
    fields.push_back(field);
  }
  return fields;
}

// Every data record as the values to store; refusals go to `refusals`.
std::vector<Row> checkedRows(const std::vector<CsvRecord>& records,
                             const std::vector<const Field*>& fields, engine::CodePage page,
                             std::vector<std::string>& refusals) {
  std::vector<Row> rows;
  // Record 0 is the header. A file with nothing else gives no rows, and the import then reports 0
  // records.
  for (std::size_t r = 1; r < records.size(); ++r) {
    const CsvRecord& record = records[r];
    const std::string where = "line " + std::to_string(record.line);
    if (record.fields.size() != fields.size()) {
      refusals.push_back(where + ": " + std::to_string(record.fields.size()) +
                         " values, but the header names " + std::to_string(fields.size()));
      // With the wrong number of values no cell can be tied to a field, so the record gets this
      // one refusal and its cells are not examined.
      continue;
    }
    Row row;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      // The header check has already refused this column, so its cells add no further messages.
      if (fields[i] == nullptr) continue;
      try {
        // When no value comes back the field is left out of the row and keeps what the blank
        // record holds.
        if (auto value = parseFieldText(record.fields[i], *fields[i], page)) {
          row.emplace_back(fields[i]->name, std::move(*value));
        }
      } catch (const FieldTextError& e) {
        refusals.push_back(where + ", field " + fields[i]->name + ": \"" + record.fields[i] +
                           "\" " + e.what());
      }
    }
    // A row without values is kept too, because it still stands for one record to append.
    rows.push_back(std::move(row));
  }
  return rows;
}

// Appends one record; when its values cannot be written, the blank record is deleted again.
void appendRow(Table& table, const Row& row) {
  table.appendBlank();
  // The blank record is already the wanted result, so there is nothing to replace.
  if (row.empty()) return;
  try {
    table.replace(row);
  } catch (const engine::EngineError&) {
    try {
      // A failure to delete is swallowed here so that the caller hears of the failed replace,
      // which is the cause.
      table.deleteRecord();
    } catch (const engine::EngineError&) {
    }
    // The inner handler has ended, so this rethrows the exception from replace.
    throw;
  }
}

int refuse(std::ostream& err, const std::string& csvName,
           const std::vector<std::string>& refusals) {
  for (const std::string& refusal : refusals) err << "xbase: " << csvName << ' ' << refusal << '\n';
  err << "xbase: nothing was imported\n";
  return kExitFailed;
}

}  // namespace

int runImport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2) return usageError(err, "import FILE DATA.csv");
  const std::string& csvName = args[1];
  // Binary mode hands the parser the line endings exactly as the file has them.
  std::ifstream csvFile(csvName, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(csvFile), {}};
  if (!csvFile.is_open() || csvFile.bad()) {
    err << "xbase: cannot read " << csvName << '\n';
    return kExitUsage;
  }
  return runGuarded(err, [&] {
    // The table is held exclusively from before the checks until the last append, so the fields
    // the values were checked against are the ones written.
    const std::unique_ptr<Table> table = openTable(args[0], engine::OpenMode::Exclusive);
    const engine::CodePage page = engine::codePageOfMark(table->codePageMark());

    std::vector<CsvRecord> records;
    try {
      records = parseCsv(text);
    } catch (const CsvError& e) {
      return refuse(err, csvName, {"line " + std::to_string(e.line()) + ": " + e.what()});
    }
    if (records.empty()) return refuse(err, csvName, {"has no header line"});
    std::vector<std::string> refusals;
    const std::vector<const Field*> fields = headerFields(*table, records[0], refusals);
    const std::vector<Row> rows = checkedRows(records, fields, page, refusals);
    // Nothing has been written up to here, so this return leaves the records as they were.
    if (!refusals.empty()) return refuse(err, csvName, refusals);

    std::size_t appended = 0;
    try {
      for (const Row& row : rows) {
        appendRow(*table, row);
        // Counted only after appendRow returns: when the third row fails, the message says 2.
        ++appended;
      }
    } catch (const engine::EngineError& e) {
      err << "xbase: " << e.what() << '\n'
          << "xbase: the import stopped after " << appended << " of " << rows.size()
          << " records\n";
      return kExitFailed;
    }
    out << "Imported " << rows.size() << " records into " << args[0] << '\n';
    return kExitOk;
  });
}

}  // namespace voltrell::xbase
