#pragma once
// Small helpers for the tests of the common procedures and the shell state.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <ostream>

#include "engine/date.h"

// Readable failure messages for the types the tests compare.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace voltrell::engine {
inline void PrintTo(Date date, std::ostream* out) {
  *out << (date.isEmpty() ? std::string("(empty date)") : date.dtos());
}
}  // namespace voltrell::engine

namespace voltrell::testing {

inline engine::Date ymd(int year, int month, int day) {
  return *engine::Date::fromYmd(year, month, day);
}

// Sets (or, with nullptr, unsets) an environment variable for its lifetime.
class EnvironmentVariable {
 public:
  EnvironmentVariable(const char* name, const char* value) : name_(name) {
    if (qEnvironmentVariableIsSet(name)) old_ = qgetenv(name);
    if (value != nullptr) {
      qputenv(name, value);
    } else {
      qunsetenv(name);
    }
  }
  ~EnvironmentVariable() {
    if (old_) {
      qputenv(name_, *old_);
    } else {
      qunsetenv(name_);
    }
  }
  EnvironmentVariable(const EnvironmentVariable&) = delete;
  EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

 private:
  const char* name_;
  std::optional<QByteArray> old_;
};

}  // namespace voltrell::testing
