#pragma once
// One sub-command of the xbase tool. Exit codes: 0 ok, 1 a check or look-up failed,
// 2 bad usage or an unreadable file.

#include <iosfwd>
#include <string>
#include <vector>

namespace voltrell::xbase {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

struct Command {
  std::string name;     // e.g. "info"
  std::string usage;    // e.g. "info FILE"
  std::string summary;  // one line for the usage text
  // args excludes the tool and command names.
  int (*run)(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
};

std::vector<Command> tableCommands();  // info, create, import, dump, pack
std::vector<Command> indexCommands();  // tags, index, check, reindex, seek (dump --order)

}  // namespace voltrell::xbase
