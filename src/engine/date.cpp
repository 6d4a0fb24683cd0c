/*
 * Converts between calendar dates, eight-digit text and the Julian day number that a Date holds.
 * fromYmd and fromDtos validate their input and report failure as nothing, while fromJulianDay and
 * addDays accept any number. The calendar parts are computed from the day number on each call, and
 * an empty date gives 0 for them and blanks as text.
 */
#include "engine/date.h"

#include <cstdio>
#include <ctime>

namespace voltrell::engine {

namespace {

// Civil-from-days and days-from-civil after H. Hinnant's algorithms, on Julian day numbers.
constexpr std::int64_t kJdnOfUnixEpoch = 2440588;  // 1970-01-01

// Counts years from March, so the leap day falls at the end of the year and month lengths follow
// one formula. For 1970-01-01 the year becomes 1969, era 4, yoe 369 and doy 306; doe is 135080,
// and 584388 + 135080 - 719468 gives 0.
std::int64_t daysFromCivil(int y, int m, int d) {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct Ymd {
  int year, month, day;
};

Ymd civilFromDays(std::int64_t z) {
  z += 719468;
  // Integer division truncates toward zero, so negative values are shifted first to round down;
  // doe then stays within 0 to 146096.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Month counted from March as 0, so 10 and 11 are January and February, which belong to the next
  // calendar year.
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
  return {y, m, d};
}

Ymd ymdOf(std::int64_t jdn) { return civilFromDays(jdn - kJdnOfUnixEpoch); }

}  // namespace

bool Date::isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Returns 0 for a month outside 1 to 12, which also protects the array index.
int Date::daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

std::optional<Date> Date::fromYmd(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > daysInMonth(year, month)) {
    return std::nullopt;
  }
  return Date(daysFromCivil(year, month, day) + kJdnOfUnixEpoch);
}

// Takes the number unchecked, so year() may fall outside 1 to 9999; dtos has a branch for that.
Date Date::fromJulianDay(std::int64_t jdn) { return Date(jdn); }

std::optional<Date> Date::fromDtos(std::string_view text) {
  if (text.size() != 8) return std::nullopt;
  // Blanks and zeros are a valid empty date, distinct from the nothing returned for malformed
  // text.
  if (text == "        " || text == "00000000") return Date();
  int parts[3] = {0, 0, 0};
  const int widths[3] = {4, 2, 2};
  std::size_t pos = 0;
  for (int p = 0; p < 3; ++p) {
    for (int i = 0; i < widths[p]; ++i, ++pos) {
      const char c = text[pos];
      if (c < '0' || c > '9') return std::nullopt;
      parts[p] = parts[p] * 10 + (c - '0');
    }
  }
  return fromYmd(parts[0], parts[1], parts[2]);
}

int Date::year() const { return isEmpty() ? 0 : ymdOf(jdn_).year; }
int Date::month() const { return isEmpty() ? 0 : ymdOf(jdn_).month; }
int Date::day() const { return isEmpty() ? 0 : ymdOf(jdn_).day; }

// Day 2440588 (1970-01-01) gives 2440589 % 7 = 4 and so 5, a Thursday. Adding 7 before the second
// remainder keeps negative day numbers in the range 1 to 7.
int Date::dayOfWeek() const {
  if (isEmpty()) return 0;
  // JDN 0 mod 7 == 0 is a Monday; Sunday = 1.
  return static_cast<int>(((jdn_ + 1) % 7 + 7) % 7) + 1;
}

std::string Date::dtos() const {
  if (isEmpty()) return std::string(8, ' ');
  const Ymd ymd = ymdOf(jdn_);
  if (ymd.year < 1 || ymd.year > 9999) {  // a day number from a foreign file, past the calendar
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", ymd.year, ymd.month, ymd.day);
    return buf;
  }
  std::string text(8, '0');  // YYYYMMDD, digit by digit (keys of date tags are built from it)
  // Fills leftwards from just before end: put(6, 3, 2) writes '3' at index 5 and '0' at index 4.
  auto put = [&](std::size_t end, int value, int digits) {
    for (int i = 1; i <= digits; ++i, value /= 10)
      text[end - static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
  };
  put(4, ymd.year, 4);
  put(6, ymd.month, 2);
  put(8, ymd.day, 2);
  return text;
}

Date Date::addDays(std::int64_t days) const { return isEmpty() ? Date() : Date(jdn_ + days); }

Date Date::localToday() {
  // Each thread caches its own date, so no lock is needed. The local time conversion runs again
  // only when the minute changes, which is often enough to notice midnight.
  thread_local std::time_t minute = -1;
  thread_local Date today;
  const std::time_t now = std::time(nullptr);
  if (now / 60 != minute) {
    std::tm local{};
    localtime_r(&now, &local);
    today = fromYmd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday).value_or(Date());
    minute = now / 60;
  }
  return today;
}

}  // namespace voltrell::engine
