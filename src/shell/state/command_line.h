#pragma once
// The command line: up to nine words, joined with one blank between them, of which only the
// start counts. "-P<folder>" names the document location, "-I<days>" fixes the non-working
// days ("-IUKSTD" for Saturday and Sunday); the switch letter may be in either case.

#include <QString>
#include <QStringList>
#include <optional>

namespace voltrell::common {
struct RunState;
}

namespace voltrell::shell {

struct CommandLine {
  std::optional<QString> doclocation;  // with its closing separator
  std::optional<QString> fixdays;
};

// `words` are the arguments after the program name.
CommandLine parseCommandLine(const QStringList& words);
// Sets doclocation (and docdefault false), or fixdays and the inhibitdays in force.
void applyCommandLine(const CommandLine& commandLine, common::RunState& state);

}  // namespace voltrell::shell
