/*
 * Builds the engine's exception: what() gives the message, followed by a colon and the detail when
 * there is one, while message() and detail() keep both parts separate.
 */
#include "engine/error.h"

namespace voltrell::engine {

namespace {
std::string whatText(const std::string& message, const std::string& detail) {
  return detail.empty() ? message : message + ": " + detail;
}
}  // namespace

EngineError::EngineError(ErrorKind kind, ErrorNumber number, std::string message,
                         std::string detail)
    : std::runtime_error(whatText(message, detail)),
      kind_(kind),
      number_(number),
      message_(std::move(message)),
      detail_(std::move(detail)) {}

}  // namespace voltrell::engine
