#pragma once
// The double-click detector of the calendar's day cells.

namespace voltrell::common {

// True when the clock's time of day (in whole tenths) is less than 5 tenths after
// `lastclickt`, the time of the previous call, which it then replaces. A time earlier than
// `lastclickt` (the day changed in between) counts from the previous day.
bool DBLCLICK(int& lastclickt);

}  // namespace voltrell::common
