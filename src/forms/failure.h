#pragma once
// The boundary of every action the user started. guard() runs an action; any exception ends
// the action there and is handed, once, to the run-wide failure handler (the program installs
// its general handler at start-up) together with the procedure name and a line number.
// No exception leaves guard(), so none crosses the Qt event loop.

#include <QString>
#include <functional>
#include <source_location>

namespace voltrell::forms {

struct Failure {
  int number = 0;
  QString message;
  QString detail;
  QString procedure;  // empty when not known
  int line = 0;       // 0 when not known
};

// The failure being handled; call only inside a catch block.
Failure describeCurrentException();

using FailureHandler = std::function<void(const Failure&)>;
// Replaces the run-wide handler; an empty handler restores the fallback, which writes the
// failure to the error stream and requests the end of the program.
void setFailureHandler(FailureHandler handler);
void reportFailure(const Failure& failure);

// "Class::method" from a compiler's function signature.
QString procedureName(const char* functionSignature);

// Runs action under the handler; the procedure is the calling function and the line that of
// the call, unless a procedure name is given.
void guard(const std::function<void()>& action,
           std::source_location where = std::source_location::current());
void guardAs(const QString& procedure, const std::function<void()>& action,
             std::source_location where = std::source_location::current());
// Runs one step of a longer procedure under the handler, reported as `procedure` with the
// line of the call (not that of an outer guard); true when the program goes on afterwards.
bool runStep(const QString& procedure, const std::function<void()>& action,
             std::source_location where = std::source_location::current());

}  // namespace voltrell::forms
