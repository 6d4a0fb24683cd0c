/*
 * Measures the tenths between two calls, with the caller's variable holding the earlier time.
 */
#include "common/double_click.h"

#include "common/clock.h"

namespace voltrell::common {

bool DBLCLICK(int& lastclickt) {
  constexpr int kTenthsPerDay = 24 * 60 * 60 * 10;
  const int now = clock().tenthsSinceMidnight();
  int elapsed = now - lastclickt;
  // Across midnight, from 863998 to 1 is -863997, which becomes 3 and still counts as a double
  // click.
  if (elapsed < 0) elapsed += kTenthsPerDay;
  lastclickt = now;
  return elapsed < 5;
}

}  // namespace voltrell::common
