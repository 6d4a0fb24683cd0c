#pragma once
// The one clock of the program: today's date and the time of day in whole tenths of a
// second since midnight. Nothing else reads the system clock. The system clock honours
// VOLTRELL_TODAY=YYYY-MM-DD and VOLTRELL_TENTHS=<tenths since midnight> so that tests and
// demonstrations can fix the day and the time; a malformed value is ignored.

#include "engine/date.h"

namespace voltrell::common {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual engine::Date today() const = 0;
  virtual int tenthsSinceMidnight() const = 0;  // 0 .. 863999
};

class SystemClock final : public Clock {
 public:
  engine::Date today() const override;
  int tenthsSinceMidnight() const override;
};

// A clock that shows whatever it was set to; for tests.
class ManualClock final : public Clock {
 public:
  ManualClock(engine::Date today, int tenths) : today_(today), tenths_(tenths) {}
  engine::Date today() const override { return today_; }
  int tenthsSinceMidnight() const override { return tenths_; }
  void setTenths(int tenths) { tenths_ = tenths; }

 private:
  engine::Date today_;
  int tenths_;
};

// The clock in force: a SystemClock unless a test installed another.
const Clock& clock();

// Installs `replacement` as the clock in force for its own lifetime.
class ScopedClock {
 public:
  explicit ScopedClock(const Clock& replacement);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  const Clock* previous_;
};

}  // namespace voltrell::common
