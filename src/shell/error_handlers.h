#pragma once
// The general error handler USUAL, installed as the run-wide failure handler (see
// forms/failure.h; FILEERR is in forms/fileerr.h). A printer failure gets its own message
// and the program goes on; any other failure shows the standard error message and ends
// the program.

#include <QString>

#include "forms/failure.h"

namespace voltrell::shell {

// The standard error message, each line ending with CR LF.
QString usualMessage(const forms::Failure& failure);
// The printer message for systemname, lines separated by CR LF.
QString printerProblemMessage(const QString& systemname);
// Whether an error message is that of a printer failure.
bool isPrinterFailure(const QString& message);

void USUAL(const forms::Failure& failure);
// Makes USUAL the run-wide failure handler.
void installUsual();

}  // namespace voltrell::shell
