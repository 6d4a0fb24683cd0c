#pragma once
// A monotonic clock that is cheap to read (CLOCK_MONOTONIC_COARSE: it moves in steps of a
// few milliseconds), for the short windows in which shared use trusts what it read a moment
// ago. A cursor step asks it once; the precise clock would cost more than the step.

#include <time.h>

#include <chrono>

namespace voltrell::engine::io {

struct CoarseClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<CoarseClock>;
  static constexpr bool is_steady = true;

  static time_point now() noexcept {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
  }
};

}  // namespace voltrell::engine::io
