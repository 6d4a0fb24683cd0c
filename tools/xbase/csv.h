#pragma once
// RFC 4180 CSV as the xbase tool reads and writes it: comma separated, fields with a comma,
// quote or line break quoted ("" for a quote), CRLF line ends written, CRLF or LF read.

#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace voltrell::xbase {

struct CsvRecord {
  int line = 0;  // line on which the record starts, from 1
  std::vector<std::string> fields;
};

class CsvError : public std::runtime_error {
 public:
  CsvError(int line, const std::string& what) : std::runtime_error(what), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

// Every record of the text; a leading UTF-8 byte-order mark and empty lines outside quotes
// are skipped. Throws CsvError for an unterminated quote or text after a closing quote.
std::vector<CsvRecord> parseCsv(std::string_view text);

void writeCsvRecord(std::ostream& out, const std::vector<std::string>& fields);

}  // namespace voltrell::xbase
