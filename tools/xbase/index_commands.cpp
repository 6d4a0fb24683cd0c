// The index commands of the xbase tool: tags, index, check, reindex, seek.

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>

#include "command.h"
#include "command_support.h"
#include "engine/codepage.h"
#include "engine/dbf/dbf_format.h"
#include "engine/dbf/table_files.h"
#include "engine/error.h"
#include "engine/index_check.h"
#include "engine/table.h"
#include "engine/table_index.h"
#include "engine/text_case.h"

namespace voltrell::xbase {
namespace {

using engine::Table;

// Prints one line per tag. FOR and UNIQUE appear only where the tag has them; direction and key
// length are always there.
int runTags(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) return usageError(err, "tags FILE");
  return runGuarded(err, [&] {
    auto table = openTable(args[0], engine::OpenMode::Shared);
    for (const engine::TagInfo& tag : table->tags()) {
      out << tag.name << " KEY " << tag.expression;
      if (!tag.forClause.empty()) out << " FOR " << tag.forClause;
      out << (tag.descending ? " DESCENDING" : " ASCENDING");
      if (tag.unique) out << " UNIQUE";
      out << " LENGTH " << tag.keyLength << '\n';
    }
    return kExitOk;
  });
}

int runIndex(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const char* usage = "index FILE TAG \"EXPR\" [--descending]";
  // The count is tested before args[3] is read, and a fourth word is accepted only when it is the
  // flag itself.
  if (args.size() < 3 || args.size() > 4 || (args.size() == 4 && args[3] != "--descending")) {
    return usageError(err, usage);
  }
  return runGuarded(err, [&] {
    auto table = openTable(args[0], engine::OpenMode::Exclusive);
    engine::TagSpec spec;
    spec.name = args[1];
    spec.expression = args[2];
    // The argument check leaves one meaning for a fourth word, so the count alone tells whether
    // the flag was given.
    spec.descending = args.size() == 4;
    table->createTag(spec);
    // The list is read after the build because the key length belongs to the finished tag, not to
    // the spec. The typed name is upper-cased for the comparison, so a tag typed as byname is
    // reported as BYNAME.
    for (const engine::TagInfo& tag : table->tags()) {
      if (tag.name == engine::toUpper(args[1])) {
        out << "Tag " << tag.name << " built: " << table->recordCount() << " records, key length "
            << tag.keyLength << '\n';
      }
    }
    return kExitOk;
  });
}

int runCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) return usageError(err, "check FILE");
  return runGuarded(err, [&] {
    // Takes the path itself, so no table is opened here beforehand.
    const engine::IndexCheck check = engine::checkTableIndex(args[0]);
    for (const std::string& problem : check.problems) out << problem << '\n';
    // Problems decide the exit code before hasIndex is looked at, so the two closing messages
    // appear only when none were found.
    if (!check.problems.empty()) return kExitFailed;
    if (!check.hasIndex) {
      out << "No structural index.\n";
    } else {
      out << "All " << check.tags << " tags agree with the " << check.records << " records.\n";
    }
    return kExitOk;
  });
}

int runReindex(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) return usageError(err, "reindex FILE");
  return runGuarded(err, [&] {
    // An index too damaged to open is what reindex repairs.
    engine::OpenOptions options;
    options.mode = engine::OpenMode::Exclusive;
    // Table::open is called directly because the repair flag travels in the options, while the
    // other commands pass openTable just a path and a mode.
    options.repairIndex = true;
    auto table = Table::open(args[0], options);
    table->reindex();
    out << "Rebuilt " << table->tags().size() << " tags from " << table->recordCount()
        << " records.\n";
    return kExitOk;
  });
}

// Text typed at the terminal (UTF-8) in the table's code page. ASCII is the same in every page,
// so it needs no known page.
std::string inTableCodePage(const Table& table, const std::string& utf8) {
  // The cast matters where char is signed: bytes from 0x80 up would be negative there and would
  // pass as ASCII.
  if (std::all_of(utf8.begin(), utf8.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return utf8;
  // Reached only for non-ASCII text, so a table whose mark names no supported page can still be
  // searched with an ASCII key.
  const engine::CodePage page = engine::codePageOfMark(table.codePageMark());
  std::optional<std::string> bytes = engine::toCodePage(utf8, page);
  // One character without a place in the page refuses the whole key; a substitute character would
  // search for something that was not typed.
  if (!bytes) {
    throw engine::EngineError(engine::ErrorKind::InvalidArgument, engine::ErrorNumber::InvalidValue,
                              "\"" + utf8 + "\" holds a character that code page " +
                                  std::string(engine::codePageName(page)) + " cannot store");
  }
  return *bytes;
}

// The key as the tag's type wants it: bare date fields take YYYYMMDD or YYYY-MM-DD, bare
// numeric fields a number, anything else the text itself in the table's code page.
bool seekText(Table& table, const engine::TagInfo& tag, const std::string& key) {
  // Upper-casing and dropping spaces lets an expression such as " name " match the field NAME. An
  // expression such as UPPER(NAME) is no field name and goes to the text search at the end.
  std::string expression = engine::toUpper(tag.expression);
  expression.erase(std::remove(expression.begin(), expression.end(), ' '), expression.end());
  if (table.hasField(expression)) {
    switch (table.field(expression).type) {
      case engine::FieldType::Date: {
        std::string digits = key;
        // Both spellings end up alike: 2024-03-05 becomes 20240305, which fromDtos then reads or
        // rejects.
        digits.erase(std::remove(digits.begin(), digits.end(), '-'), digits.end());
        auto date = engine::Date::fromDtos(digits);
        if (!date) {
          throw engine::EngineError(engine::ErrorKind::InvalidArgument,
                                    engine::ErrorNumber::InvalidValue,
                                    "\"" + key + "\" is not a date (YYYY-MM-DD)");
        }
        return table.seek(engine::Value(*date));
      }
      case engine::FieldType::Numeric:
      case engine::FieldType::Float:
      case engine::FieldType::Double:
      case engine::FieldType::Currency:
      case engine::FieldType::Integer: {
        char* end = nullptr;
        double number = std::strtod(key.c_str(), &end);
        // strtod leaves end at the first character it did not use. For "abc" that is the start of
        // the key, for "12x" it is the x; both are refused, so a number has to fill the key to its
        // end.
        if (end == key.c_str() || *end != '\0') {
          throw engine::EngineError(engine::ErrorKind::InvalidArgument,
                                    engine::ErrorNumber::InvalidValue,
                                    "\"" + key + "\" is not a number");
        }
        // An integer field is searched with a whole number only when its key is four bytes long;
        // with another key length it is searched with a double like the other numeric types.
        if (table.field(expression).type == engine::FieldType::Integer && tag.keyLength == 4) {
          return table.seek(engine::Value(static_cast<std::int64_t>(number)));
        }
        return table.seek(engine::Value(number));
      }
      // The remaining field types leave the switch and are searched as text.
      default:
        break;
    }
  }
  return table.seek(inTableCodePage(table, key));
}

// FILE TAG KEY in that order, with --deleted anywhere among them.
struct SeekOptions {
  std::vector<std::string> words;
  bool deleted = false;
};

int runSeek(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  SeekOptions options;
  for (const std::string& arg : args) {
    // The flag is taken out wherever it stands, so the words left over keep their order and can be
    // counted and used by position.
    if (arg == "--deleted") {
      options.deleted = true;
    } else {
      options.words.push_back(arg);
    }
  }
  if (options.words.size() != 3) return usageError(err, "seek FILE TAG KEY [--deleted]");
  const std::string& key = options.words[2];
  return runGuarded(err, [&] {
    auto table = openTable(options.words[0], engine::OpenMode::Shared);
    // Deleted records are found only when asked for, as dump shows them only when asked.
    engine::engineSettings().hideDeleted = !options.deleted;
    // The order has to be set before the tag is looked up, because the loop below finds the tag by
    // the table's current order.
    if (!setOrderOrReport(*table, options.words[1], err)) return kExitFailed;
    // seekText needs the expression and key length of the tag, which the order's name alone does
    // not give.
    engine::TagInfo tag;
    for (const engine::TagInfo& t : table->tags()) {
      if (t.name == table->order()) tag = t;
    }
    if (!seekText(*table, tag, key)) {
      err << "Not found: " << key << '\n';
      return kExitFailed;
    }
    // A successful seek leaves the table on the record it found, so the current record number is
    // the answer.
    out << table->recno() << '\n';
    return kExitOk;
  });
}

}  // namespace

// Each entry holds the name main matches, the usage line and summary it prints, and the function
// it calls with the remaining arguments.
std::vector<Command> indexCommands() {
  return {
      {"tags", "tags FILE", "list the tags: key, FOR clause, order and key length", runTags},
      {"index", "index FILE TAG \"EXPR\" [--descending]", "create or replace a tag", runIndex},
      {"check", "check FILE",
       "check that every tag holds exactly the right key of every record (exit 1 if not)",
       runCheck},
      {"reindex", "reindex FILE", "rebuild every tag from the records", runReindex},
      {"seek", "seek FILE TAG KEY [--deleted]",
       "print the record number of the first key starting with KEY (exit 1 if none); "
       "--deleted finds deleted records too",
       runSeek},
  };
}

}  // namespace voltrell::xbase
