/*
 * Turns whatever an action throws into a Failure record and passes it to one process-wide handler.
 * guard() and runStep() both go through guardAs(), which catches, describes, adds procedure and
 * line, then reports. With no handler set, or when the handler itself throws, the fallback logs
 * the failure and requests the end of the program.
 */
#include "forms/failure.h"

#include <QDebug>
#include <exception>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "engine/error.h"
#include "forms/end_of_program.h"
#include "forms/services/printers.h"

namespace voltrell::forms {
namespace {

FailureHandler& installedHandler() {
  static FailureHandler handler;
  return handler;
}

void fallbackHandler(const Failure& failure) {
  qWarning().noquote() << "Error" << failure.number << failure.message << failure.detail
                       << failure.procedure << failure.line;
  requestEnd();
}

}  // namespace

Failure describeCurrentException() {
  Failure failure;
  // Rethrows the exception in flight so that its type picks the branch. The order matters:
  // filesystem_error derives from system_error, and that from std::exception, so a wider type
  // placed first would take the narrower one's failures and lose their detail.
  try {
    throw;
  } catch (const engine::EngineError& error) {
    failure.number = error.number();
    failure.message = QString::fromStdString(error.message());
    failure.detail = QString::fromStdString(error.detail());
  } catch (const PrinterError& error) {
    failure.number = PrinterError::number;
    failure.message = QString::fromStdString(error.what());
  } catch (const std::filesystem::filesystem_error& error) {
    failure.number = error.code().value();
    failure.message = QString::fromStdString(error.code().message());
    failure.detail = QString::fromStdString(error.path1().string());
  } catch (const std::system_error& error) {
    failure.number = error.code().value();
    failure.message = QString::fromStdString(error.what());
  } catch (const std::exception& error) {
    failure.message = QString::fromStdString(error.what());
  } catch (...) {
    failure.message = QStringLiteral("Unknown error");
  }
  return failure;
}

void setFailureHandler(FailureHandler handler) { installedHandler() = std::move(handler); }

void reportFailure(const Failure& failure) {
  const FailureHandler& handler = installedHandler();
  if (handler) {
    handler(failure);
  } else {
    fallbackHandler(failure);
  }
}

// Cuts the parameter list, then the return type, then the outer scopes: "void
// app::Panel::load(int)" becomes "void app::Panel::load", then "app::Panel::load", then
// "Panel::load". A name with a single "::" stays whole.
QString procedureName(const char* functionSignature) {
  std::string_view signature(functionSignature);
  signature = signature.substr(0, signature.find('('));
  if (const auto blank = signature.rfind(' '); blank != std::string_view::npos) {
    signature.remove_prefix(blank + 1);
  }
  // Keep the class and the method: the last two parts of the qualified name.
  if (const auto last = signature.rfind("::"); last != std::string_view::npos && last > 0) {
    if (const auto previous = signature.rfind("::", last - 1); previous != std::string_view::npos) {
      signature.remove_prefix(previous + 2);
    }
  }
  return QString::fromUtf8(signature.data(), static_cast<qsizetype>(signature.size()));
}

void guardAs(const QString& procedure, const std::function<void()>& action,
             std::source_location where) {
  try {
    action();
  } catch (...) {
    Failure failure = describeCurrentException();
    failure.procedure = procedure;
    failure.line = static_cast<int>(where.line());
    try {
      reportFailure(failure);
    } catch (...) {
      // A handler that fails itself must not let the exception reach the event loop.
      fallbackHandler(failure);
    }
  }
}

bool runStep(const QString& procedure, const std::function<void()>& action,
             std::source_location where) {
  // A failure alone does not give false: if the handler deals with it without requesting the end,
  // the next step still runs. An end requested earlier, or by an action that succeeded, does give
  // false.
  guardAs(procedure, action, where);
  return !endRequested();
}

void guard(const std::function<void()>& action, std::source_location where) {
  guardAs(procedureName(where.function_name()), action, where);
}

}  // namespace voltrell::forms
