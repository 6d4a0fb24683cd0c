/*
 * Reads CSV text into records and writes records back with the quotes they need. The parser makes
 * one pass with a single position, and a line counter moves with it, also inside quoted values, so
 * that records and errors carry the right line number.
 */
#include "csv.h"

#include <ostream>

namespace voltrell::xbase {
namespace {

// A "\r" without a following "\n" is ordinary data. The position must lie inside the text.
bool isLineEnd(std::string_view text, std::size_t at) {
  return text[at] == '\n' || (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n');
}

// Valid only where isLineEnd() is true; a "\r" there is known to have its "\n" behind it.
std::size_t lineEndLength(std::string_view text, std::size_t at) {
  return text[at] == '\r' ? 2 : 1;
}

}  // namespace

std::vector<CsvRecord> parseCsv(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<CsvRecord> records;
  std::size_t at = 0;
  int line = 1;
  while (at < text.size()) {
    if (isLineEnd(text, at)) {  // an empty line
      at += lineEndLength(text, at);
      ++line;
      continue;
    }
    CsvRecord record{line, {}};
    while (true) {  // one field per pass
      std::string field;
      if (at < text.size() && text[at] == '"') {
        // Kept because line may advance inside the value; the error should point to where the
        // quote was opened.
        const int quoteLine = line;
        ++at;
        while (true) {
          if (at >= text.size()) throw CsvError(quoteLine, "quoted value is not closed");
          if (text[at] == '"') {
            // A doubled quote stands for one: "a""b" in quotes is read as a"b.
            if (at + 1 < text.size() && text[at + 1] == '"') {
              field += '"';
              at += 2;
              continue;
            }
            ++at;
            break;
          }
          if (text[at] == '\n') ++line;
          field += text[at++];
        }
        if (at < text.size() && text[at] != ',' && !isLineEnd(text, at)) {
          throw CsvError(line, "text after a closing quote");
        }
      } else {
        while (at < text.size() && text[at] != ',' && !isLineEnd(text, at)) field += text[at++];
      }
      record.fields.push_back(std::move(field));
      // A comma promises another field, even at the end of the text: "A," gives "A" and an empty
      // field.
      if (at < text.size() && text[at] == ',') {
        ++at;
        continue;
      }
      break;
    }
    if (at < text.size()) {
      at += lineEndLength(text, at);
      ++line;
    }
    records.push_back(std::move(record));
  }
  return records;
}

void writeCsvRecord(std::ostream& out, const std::vector<std::string>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out << ',';
    const std::string& field = fields[i];
    // A lone "\r" or "\n" also forces quotes, since a bare line break could end the record when it
    // is read back.
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
      out << field;
      continue;
    }
    out << '"';
    for (const char c : field) {
      if (c == '"') out << '"';
      out << c;
    }
    out << '"';
  }
  out << "\r\n";
}

}  // namespace voltrell::xbase
