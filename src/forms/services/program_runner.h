#pragma once
// Runs an outside program (the zip program or the one the user chose in its place) with an
// argument list, never through a shell, and waits for it. Production uses QProcess; tests
// install ScriptedPrograms, which records each run and answers with a scripted outcome.

#include <QString>
#include <QStringList>

namespace voltrell::forms {

struct ProgramRun {
  QString program;
  QStringList arguments;
  QString workingFolder;  // empty: the current folder
  friend bool operator==(const ProgramRun&, const ProgramRun&) = default;
};

struct ProgramOutcome {
  bool started = false;  // false: the program could not be started at all
  int exitCode = -1;
  QString output;  // standard output and error together
};

class ProgramRunner {
 public:
  virtual ~ProgramRunner() = default;
  virtual ProgramOutcome run(const ProgramRun& run) = 0;
  static ProgramRunner& platform();
};

ProgramOutcome runProgram(const ProgramRun& run);

}  // namespace voltrell::forms
