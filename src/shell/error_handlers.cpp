/*
 * Turns a failure into a message box and decides whether the run goes on. USUAL tests the
 * failure's text with isPrinterFailure, builds the matching message and calls requestEnd only in
 * the general case. usualHandler binds USUAL to a run state, and installUsual makes that the
 * handler in force, so it can be called again to take over from a temporary handler.
 */
#include "shell/error_handlers.h"

#include <QStringList>

#include "common/run_state.h"
#include "forms/end_of_program.h"
#include "forms/services/messages.h"

namespace voltrell::shell {
namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

QString usualMessage(const forms::Failure& failure) {
  QStringList lines;
  lines << QStringLiteral("Sorry! An Error Has Occurred: ")
        << QStringLiteral("Error No.: ") + QString::number(failure.number)
        << QStringLiteral("Nature: ") + failure.message
        << QStringLiteral("Details:") + failure.detail;
  // The two optional lines appear only when known: an empty procedure or a line number of 0 or
  // less is left out rather than shown blank.
  if (!failure.procedure.isEmpty()) lines << QStringLiteral("Procedure:") + failure.procedure;
  if (failure.line > 0) lines << QStringLiteral("Line No.:") + QString::number(failure.line);
  lines << QString() << QStringLiteral("It would be very helpful if you wrote down the ")
        << QStringLiteral("details above when calling for assistance.");
  // join puts CR LF only between lines, so the last one needs its own.
  return lines.join(kCrLf) + kCrLf;
}

QString printerProblemMessage(const QString& systemname) {
  return QStringList{
      systemname + QStringLiteral(" is unable to print"),
      QStringLiteral("THERE ARE A NUMBER OF POSSIBLE REASONS FOR THIS:"),
      QString(),
      QStringLiteral("A) THE PRINTER MAY NOT BE CONNECTED, OR MAY BE OUT OF PAPER."),
      QStringLiteral("B) THE DRIVER MAY BE CORRUPTED, ON LOCATED ON ANOTHER MACHINE."),
      QStringLiteral("C) YOU MAY HAVE A DEFAULT PRINTER SET FOR ") + systemname +
          QStringLiteral(" which conflicts with your current selection."),
      QString(),
      QStringLiteral("PLEASE CHECK OR TRY ANOTHER PRINTER - OR RESET YOUR ") + systemname +
          QStringLiteral(" default and try again."),
      QString(),
      QStringLiteral("IF NONE OF THE ABOVE WORK, CONTACT YOUR IT SUPPORT"),
  }
      .join(kCrLf);
}

bool isPrinterFailure(const QString& message) {
  // Upper-casing makes the test ignore case, but the text must stand at the start: "Error loading
  // printer driver" matches, "Fatal error loading printer" does not.
  const QString upper = message.toUpper();
  return upper.startsWith(QStringLiteral("ERROR LOADING PRINTER")) ||
         upper.startsWith(QStringLiteral("ERROR ACCESSING PRINTER"));
}

void USUAL(const forms::Failure& failure, const QString& systemname) {
  if (isPrinterFailure(failure.message)) {
    forms::showMessage(printerProblemMessage(systemname), QStringLiteral("Problem"),
                       forms::MessageIcon::Exclamation, forms::MessageButtons::Ok);
    // Returning here skips requestEnd, which is what keeps the program running.
    return;
  }
  forms::showMessage(usualMessage(failure), QStringLiteral("Error"),
                     forms::MessageIcon::Exclamation, forms::MessageButtons::Ok);
  forms::requestEnd();
}

forms::FailureHandler usualHandler(const common::RunState& state) {
  // The state is held by reference, so systemname is read when a failure happens, not when the
  // handler is installed; start-up installs it before the state is filled.
  return [&state](const forms::Failure& failure) { USUAL(failure, state.systemname); };
}

void installUsual(const common::RunState& state) { forms::setFailureHandler(usualHandler(state)); }

}  // namespace voltrell::shell
