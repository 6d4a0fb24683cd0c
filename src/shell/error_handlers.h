#pragma once
// The general error handler USUAL, installed as the run-wide failure handler (see
// forms/failure.h; FILEERR is in common/fileerr.h). A printer failure gets its own message
// and the program goes on; any other failure shows the standard error message and ends
// the program.

#include <QString>

#include "forms/failure.h"

namespace voltrell::common {
struct RunState;
}

namespace voltrell::shell {

// The standard error message, each line ending with CR LF.
QString usualMessage(const forms::Failure& failure);
// The printer message for systemname, lines separated by CR LF.
QString printerProblemMessage(const QString& systemname);
// Whether an error message is that of a printer failure.
bool isPrinterFailure(const QString& message);

void USUAL(const forms::Failure& failure, const QString& systemname);
// USUAL for the run of `state`, which must outlive the handler.
forms::FailureHandler usualHandler(const common::RunState& state);
// Makes usualHandler(state) the run-wide failure handler.
void installUsual(const common::RunState& state);

}  // namespace voltrell::shell
