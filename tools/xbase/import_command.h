#pragma once
// `xbase import FILE DATA.csv`: appends the CSV's records, all or none. Every value is
// checked against its field and the table's code page before the first record is written;
// refusals are listed with their line and field and nothing is appended.

#include <iosfwd>
#include <string>
#include <vector>

namespace voltrell::xbase {

int runImport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace voltrell::xbase
