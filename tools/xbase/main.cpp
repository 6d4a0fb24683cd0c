// xbase: the command-line tool for people who look after data folders.

#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "command.h"
#include "engine/table.h"

namespace {

using voltrell::xbase::Command;

void printUsage(std::ostream& out, const std::vector<Command>& commands) {
  out << "usage: xbase COMMAND ARGUMENTS\n\ncommands:\n";
  for (const Command& command : commands) {
    out << "  " << command.usage << "\n      " << command.summary << '\n';
  }
  out << "\nexit codes: 0 ok, 1 a check or look-up failed, 2 bad usage or an unreadable file\n";
}

}  // namespace

int main(int argc, char** argv) {
  // An opening that repairs what a crashed writer left says so beside the command's output.
  voltrell::engine::engineSettings().repairLog = [](const std::string& notice) {
    // Notices go to the error stream so that redirected output, such as a CSV dump, holds nothing
    // but the command's result.
    std::cerr << "xbase: " << notice << '\n';
  };
  std::vector<Command> commands = voltrell::xbase::tableCommands();
  // The returned vector lives until the loop ends and is then dropped, so its entries can be moved
  // out. The table commands come first in the usage text for the same reason they are first in the
  // vector.
  for (Command& command : voltrell::xbase::indexCommands()) commands.push_back(std::move(command));
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Help that was asked for goes to standard output and succeeds; a missing command prints the
  // same text as an error.
  if (!args.empty() && (args[0] == "help" || args[0] == "--help" || args[0] == "-h")) {
    printUsage(std::cout, commands);
    return voltrell::xbase::kExitOk;
  }
  if (args.empty()) {
    printUsage(std::cerr, commands);
    return voltrell::xbase::kExitUsage;
  }
  for (const Command& command : commands) {
    if (command.name == args[0]) {
      // The command's own name is cut off: for "info A.DBF" the function receives just A.DBF, so
      // its args[0] is the first operand.
      return command.run(std::vector<std::string>(args.begin() + 1, args.end()), std::cout,
                         std::cerr);
    }
  }
  std::cerr << "xbase: unknown command \"" << args[0] << "\"\n\n";
  printUsage(std::cerr, commands);
  return voltrell::xbase::kExitUsage;
}
