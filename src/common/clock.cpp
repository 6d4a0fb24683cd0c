/*
 * Supplies the date and the time of day from the installed clock, or from one shared SystemClock
 * when none is installed. The pointer is looked up at each call of clock(), so a ScopedClock
 * affects later calls, not references already held. SystemClock likewise reads the environment at
 * each call, and the date and the time can be fixed independently.
 */
#include "common/clock.h"

#include <QRegularExpression>
#include <QString>
#include <QTime>
#include <optional>

namespace voltrell::common {

namespace {

constexpr int kTenthsPerDay = 24 * 60 * 60 * 10;

const Clock* installed = nullptr;

std::optional<engine::Date> dateFromEnvironment() {
  static const QRegularExpression pattern(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
  const QRegularExpressionMatch match = pattern.match(qEnvironmentVariable("VOLTRELL_TODAY"));
  if (!match.hasMatch()) return std::nullopt;
  return engine::Date::fromYmd(match.captured(1).toInt(), match.captured(2).toInt(),
                               match.captured(3).toInt());
}

std::optional<int> tenthsFromEnvironment() {
  bool ok = false;
  const int tenths = qEnvironmentVariable("VOLTRELL_TENTHS").toInt(&ok);
  // 863999 is the last tenth of the day, so 864000 is refused. An unset variable fails in toInt
  // and is treated the same way.
  if (!ok || tenths < 0 || tenths >= kTenthsPerDay) return std::nullopt;
  return tenths;
}

}  // namespace

engine::Date SystemClock::today() const {
  if (const auto fixed = dateFromEnvironment()) return *fixed;
  return engine::Date::localToday();
}

int SystemClock::tenthsSinceMidnight() const {
  if (const auto fixed = tenthsFromEnvironment()) return *fixed;
  // The division drops the part of a tenth already begun: 1250 ms gives 12.
  return QTime::currentTime().msecsSinceStartOfDay() / 100;
}

const Clock& clock() {
  static const SystemClock system;
  return installed != nullptr ? *installed : system;
}

// Only the address is kept, so the replacement must outlive this object. Nested instances must end
// in reverse order, as each one puts back the pointer it found.
ScopedClock::ScopedClock(const Clock& replacement) : previous_(installed) {
  installed = &replacement;
}

ScopedClock::~ScopedClock() { installed = previous_; }

}  // namespace voltrell::common
