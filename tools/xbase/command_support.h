#pragma once
// What every command of the xbase tool shares: the usage refusal and the mapping of
// failures to exit codes (an unreadable or unsupported file 2, any other failure 1).

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "command.h"

namespace voltrell::engine {
class Table;
enum class OpenMode;
}  // namespace voltrell::engine

namespace voltrell::xbase {

// Opens the table: shared use read-only, exclusive use for writing.
std::unique_ptr<engine::Table> openTable(const std::string& path, engine::OpenMode mode);

// Prints "usage: xbase USAGE" and returns kExitUsage.
int usageError(std::ostream& err, const std::string& usage);

// Sets the table's order to `tag`; an unknown tag is printed as a failed look-up and gives
// false. Other errors are thrown.
bool setOrderOrReport(engine::Table& table, const std::string& tag, std::ostream& err);

// Runs body; an exception is printed as one "xbase: ..." line and turned into an exit code.
int runGuarded(std::ostream& err, const std::function<int()>& body);

}  // namespace voltrell::xbase
