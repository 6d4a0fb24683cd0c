/*
 * Opens tables for the xbase commands and turns failures into one line of error text and an exit
 * code. Work passed to runGuarded may throw freely, including what setOrderOrReport passes on,
 * because the exception is caught and mapped there.
 */
#include "command_support.h"

#include <ostream>

#include "engine/error.h"
#include "engine/table.h"

namespace voltrell::xbase {

std::unique_ptr<engine::Table> openTable(const std::string& path, engine::OpenMode mode) {
  engine::OpenOptions options;
  options.mode = mode;
  options.readOnly = mode == engine::OpenMode::Shared;
  return engine::Table::open(path, options);
}

int usageError(std::ostream& err, const std::string& usage) {
  err << "usage: xbase " << usage << '\n';
  return kExitUsage;
}

bool setOrderOrReport(engine::Table& table, const std::string& tag, std::ostream& err) {
  try {
    table.setOrder(tag);
    return true;
  } catch (const engine::EngineError& e) {
    // Only the unknown tag is an ordinary look-up result; the bare throw passes every other engine
    // error on with its type and kind intact, which runGuarded needs to choose the exit code.
    if (e.number() != static_cast<int>(engine::ErrorNumber::TagNotFound)) throw;
    err << "xbase: " << e.what() << '\n';
    return false;
  }
}

int runGuarded(std::ostream& err, const std::function<int()>& body) {
  try {
    return body();
  } catch (const engine::EngineError& e) {
    err << "xbase: " << e.what() << '\n';
    switch (e.kind()) {
      case engine::ErrorKind::NotFound:
      case engine::ErrorKind::Corrupt:
      case engine::ErrorKind::Io:
      case engine::ErrorKind::Unsupported:
        return kExitUsage;
      // These kinds leave the switch and give kExitFailed, as a kind without a case would.
      case engine::ErrorKind::Locked:
      case engine::ErrorKind::InvalidArgument:
        break;
    }
    return kExitFailed;
  } catch (const std::exception& e) {
    err << "xbase: " << e.what() << '\n';
    return kExitFailed;
  }
}

}  // namespace voltrell::xbase
