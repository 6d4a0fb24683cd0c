// The table commands of the xbase tool: info, create, import, dump, pack.

#include <cstdio>
#include <filesystem>
#include <ostream>

#include "command.h"
#include "command_support.h"
#include "csv.h"
#include "engine/codepage.h"
#include "engine/dbf/dbf_format.h"
#include "engine/error.h"
#include "engine/table.h"
#include "field_list.h"
#include "field_text.h"
#include "import_command.h"

namespace voltrell::xbase {
namespace {

using engine::Field;
using engine::Table;

// A byte needs four characters and the terminator, so 3 becomes 0x03. snprintf would cut a longer
// result instead of writing past the buffer.
std::string hexByte(unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "0x%02X", value);
  return buffer;
}

// Names the three flag bits known here. The first word opens the bracket and later ones follow a
// comma, so the first two bits together give " (structural index, memo file)". With none of them
// set the result is empty, and other bits show only in the hex byte printed before it.
std::string flagWords(std::uint8_t flags) {
  std::string words;
  auto add = [&](std::uint8_t bit, const char* word) {
    if ((flags & bit) == 0) return;
    words += words.empty() ? " (" : ", ";
    words += word;
  };
  add(engine::dbf::kFlagCdx, "structural index");
  add(engine::dbf::kFlagMemo, "memo file");
  add(engine::dbf::kFlagContainer, "database container");
  return words.empty() ? words : words + ")";
}

// A mark without a supported code page raises an EngineError. Turning that into text lets info
// describe such a table, while dump needs the page and fails on it.
std::string codePageText(std::uint8_t mark) {
  try {
    return hexByte(mark) + " (" + std::string(engine::codePageName(engine::codePageOfMark(mark))) +
           ")";
  } catch (const engine::EngineError&) {
    return hexByte(mark) + " (not supported)";
  }
}

// Each word brings its own leading space, so the result can be put straight after the field's line
// and is empty for a plain field. The last test reads the flag bit directly; the others go through
// Field's methods.
std::string fieldFlagWords(const Field& field) {
  std::string words;
  for (const auto& [has, word] :
       {std::pair{field.isSystem(), "system"}, std::pair{field.isNullable(), "nullable"},
        std::pair{field.isBinary(), "binary"},
        std::pair{(field.flags & 0x08) != 0, "autoincrement"}}) {
    if (has) words += std::string(" ") + word;
  }
  return words;
}

int runInfo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) return usageError(err, "info FILE");
  return runGuarded(err, [&] {
    const std::unique_ptr<Table> table = openTable(args[0], engine::OpenMode::Shared);
    // Starts at 1 for the deletion mark that comes before the fields in every DBF record: fields
    // of 10 and 8 bytes make a record of 19.
    std::uint32_t recordLength = 1;
    for (const Field& field : table->fields())
      recordLength += static_cast<std::uint32_t>(field.length);
    const engine::Date updated = table->lastUpdate();
    // The text stays "(none)" unless the header holds a date; a date of the form YYYY-MM-DD takes
    // 11 of the 16 bytes with its terminator.
    char date[16] = "(none)";
    if (!updated.isEmpty()) {
      std::snprintf(date, sizeof date, "%04d-%02d-%02d", updated.year(), updated.month(),
                    updated.day());
    }
    const std::string backlink = table->containerBacklink();
    out << "File:          " << args[0] << '\n'
        << "Version:       " << hexByte(table->version()) << '\n'
        << "Last update:   " << date << '\n'
        << "Records:       " << table->recordCount() << '\n'
        << "Record length: " << recordLength << '\n'
        << "Flags:         " << hexByte(table->flags()) << flagWords(table->flags()) << '\n'
        << "Code page:     " << codePageText(table->codePageMark()) << '\n'
        << "Container:     " << (backlink.empty() ? "(free table)" : backlink) << '\n'
        << "Fields:        " << table->fields().size() << '\n';
    int number = 0;
    for (const Field& field : table->fields()) {
      char line[96];
      // Names and types are padded so that the offsets line up. snprintf keeps the line within its
      // buffer, and the flag words are streamed separately so that they cannot be cut.
      std::snprintf(line, sizeof line, "  %3d  %-10s  %-8s  offset %5u", ++number,
                    field.name.c_str(), fieldTypeText(field).c_str(), field.offset);
      out << line << fieldFlagWords(field) << '\n';
    }
    return kExitOk;
  });
}

int runCreate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2) return usageError(err, "create FILE \"NAME C(10), WHEN D, ...\"");
  std::vector<engine::FieldSpec> fields;
  try {
    // The field list is parsed before the disk is touched, so a mistake in it counts as bad usage
    // and leaves no file behind.
    fields = parseFieldList(args[1]);
  } catch (const FieldListError& e) {
    err << "xbase: " << e.what() << '\n';
    return kExitUsage;
  }
  return runGuarded(err, [&] {
    // An existing file is refused before Table::create is called, so this command does not replace
    // a table.
    if (std::filesystem::exists(args[0])) {
      err << "xbase: " << args[0] << " exists already\n";
      return kExitFailed;
    }
    Table::create(args[0], fields);
    out << "Created " << args[0] << " with " << fields.size() << " fields\n";
    return kExitOk;
  });
}

struct DumpOptions {
  std::string file;
  bool deleted = false;
  std::string order;
};

// Gives no options, and so the usage message, for an unknown option, a second file name, a second
// --order, an --order with no word after it, or no file at all. Flags and file may come in either
// order.
std::optional<DumpOptions> dumpOptions(const std::vector<std::string>& args) {
  DumpOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--deleted") {
      options.deleted = true;
    } else if (args[i] == "--order" && i + 1 < args.size() && options.order.empty()) {
      // The increment consumes the tag name; otherwise the next pass would take it for the file.
      options.order = args[++i];
    } else if (options.file.empty() && !args[i].starts_with("--")) {
      options.file = args[i];
    } else {
      return std::nullopt;
    }
  }
  if (options.file.empty()) return std::nullopt;
  return options;
}

int runDump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const std::optional<DumpOptions> options = dumpOptions(args);
  if (!options) return usageError(err, "dump FILE [--deleted] [--order TAG]");
  return runGuarded(err, [&] {
    const std::unique_ptr<Table> table = openTable(options->file, engine::OpenMode::Shared);
    const engine::CodePage page = engine::codePageOfMark(table->codePageMark());
    std::vector<const Field*> fields;
    std::vector<std::string> cells;
    if (options->deleted) cells.push_back("_DELETED");
    for (const Field& field : table->fields()) {
      // Leaving system fields out of this one list drops them from the header and the records
      // alike. Import refuses those names, so a header without them can be read back.
      if (field.isSystem()) continue;
      fields.push_back(&field);
      cells.push_back(field.name);
    }
    // Set before the first move, because goTop and skip decide by it which records are visited. It
    // is an engine-wide setting, not one of this table.
    engine::engineSettings().hideDeleted = !options->deleted;
    // An unknown tag ends the command before the header line is written, so the output then holds
    // no CSV at all.
    if (!options->order.empty() && !setOrderOrReport(*table, options->order, err))
      return kExitFailed;
    writeCsvRecord(out, cells);
    for (table->goTop(); !table->eof(); table->skip()) {
      cells.clear();
      // Has to come first, as _DELETED does in the header, or the values would stand under the
      // wrong names.
      if (options->deleted) cells.push_back(table->deleted() ? "*" : "");
      for (const Field* field : fields) cells.push_back(fieldText(*table, *field, page));
      writeCsvRecord(out, cells);
    }
    return kExitOk;
  });
}

int runPack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) return usageError(err, "pack FILE");
  return runGuarded(err, [&] {
    const std::unique_ptr<Table> table = openTable(args[0], engine::OpenMode::Exclusive);
    // The count has to be taken before pack changes it. Packing only removes records, so the
    // unsigned difference below cannot wrap: 10 before and 7 after gives 3 removed.
    const std::uint32_t before = table->recordCount();
    table->pack();
    const std::uint32_t after = table->recordCount();
    out << "Packed " << args[0] << ": " << after << " records kept, " << before - after
        << " removed\n";
    return kExitOk;
  });
}

}  // namespace

// Main puts these ahead of the index commands. The functions receive the arguments after the
// command name and return the exit code.
std::vector<Command> tableCommands() {
  return {
      {"info", "info FILE", "show a table's header, fields, flags, code page and container",
       runInfo},
      {"create",
       "create FILE \"CODE C(10), DESCRIP C(30), ACQUIRED D, PERIOD N(5,0), FLAG L, COMMENTS M\"",
       "create an empty table with the fields listed", runCreate},
      {"import", "import FILE DATA.csv",
       "append the records of a CSV file (UTF-8, header naming fields); all or nothing", runImport},
      {"dump", "dump FILE [--deleted] [--order TAG]",
       "print the records as CSV; --deleted adds deleted ones with a _DELETED column", runDump},
      {"pack", "pack FILE", "remove deleted records for good (needs the table to itself)", runPack},
  };
}

}  // namespace voltrell::xbase
