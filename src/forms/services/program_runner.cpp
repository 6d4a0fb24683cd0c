/*
 * Starts one QProcess per run and blocks the calling thread until it ends, turning the three
 * endings (not started, crashed, exited) into one ProgramOutcome.
 */
#include "forms/services/program_runner.h"

#include <QProcess>

#include "forms/service_registry.h"

namespace voltrell::forms {
namespace {

class QtProgramRunner final : public ProgramRunner {
 public:
  ProgramOutcome run(const ProgramRun& run) override {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!run.workingFolder.isEmpty()) process.setWorkingDirectory(run.workingFolder);
    process.start(run.program, run.arguments);
    ProgramOutcome outcome;
    // The wait has no time limit. On failure exitCode keeps its default -1 and output carries Qt's
    // error text.
    if (!process.waitForStarted(-1)) {
      outcome.output = process.errorString();
      return outcome;
    }
    outcome.started = true;
    process.waitForFinished(-1);
    outcome.output = QString::fromLocal8Bit(process.readAll());
    // A crash gives -1 just as a failed start does; started tells them apart.
    outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return outcome;
  }
};

}  // namespace

ProgramRunner& ProgramRunner::platform() {
  static QtProgramRunner runner;
  return runner;
}

ProgramOutcome runProgram(const ProgramRun& run) { return service<ProgramRunner>().run(run); }

}  // namespace voltrell::forms
