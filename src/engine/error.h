#pragma once
// The one error type of the table engine. Every failure of the engine is thrown as an
// EngineError carrying a kind, a stable number, a message and a detail naming the file.

#include <stdexcept>
#include <string>

namespace voltrell::engine {

enum class ErrorKind { NotFound, Corrupt, Locked, Io, Unsupported, InvalidArgument };

// Stable error numbers, shown to users by the program's general error handler.
enum class ErrorNumber : int {
  FileNotFound = 1,
  FileExists = 7,
  NotATable = 15,      // header or layout of a .DBF is not acceptable
  FieldNotFound = 12,  // no field of that name
  RecordOutOfRange = 5,
  FileInUse = 108,     // exclusive open refused: another process has the file open
  RecordInUse = 109,   // a record or header lock could not be had
  MemoCorrupt = 41,    // .FPT header or block damaged
  IndexCorrupt = 114,  // .CDX damaged
  TagNotFound = 1683,
  BadExpression = 10,  // key expression the engine cannot evaluate
  Unsupported = 1999,
  InvalidValue = 11,  // value does not fit the field or its code page
  WriteFailed = 1105,
  ReadFailed = 1104,
  ReadOnly = 111,
};

class EngineError : public std::runtime_error {
 public:
  EngineError(ErrorKind kind, ErrorNumber number, std::string message, std::string detail = {});

  ErrorKind kind() const { return kind_; }
  int number() const { return static_cast<int>(number_); }
  const std::string& message() const { return message_; }
  const std::string& detail() const { return detail_; }

 private:
  ErrorKind kind_;
  ErrorNumber number_;
  std::string message_;
  std::string detail_;
};

}  // namespace voltrell::engine
