#pragma once
// A calendar date without time, or the empty date. One type serves the table engine's D
// fields, the program's date arithmetic and its date boxes. The empty date compares below
// every other date.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace voltrell::engine {

class Date {
 public:
  constexpr Date() = default;  // the empty date

  // A valid proleptic Gregorian date of years 1..9999, or nothing.
  static std::optional<Date> fromYmd(int year, int month, int day);
  // Julian day number (2000-01-01 = 2451545); 0 gives the empty date.
  static Date fromJulianDay(std::int64_t jdn);
  // "YYYYMMDD" as stored in D fields; eight blanks or "00000000" give the empty date;
  // anything else gives nothing.
  static std::optional<Date> fromDtos(std::string_view text);
  // Today's local date from the system clock, looked up once a minute (the local date
  // changes only at a whole minute), so that it is cheap to ask for at every write.
  static Date localToday();

  bool isEmpty() const { return jdn_ == 0; }
  std::int64_t julianDay() const { return jdn_; }  // 0 for the empty date
  int year() const;
  int month() const;
  int day() const;
  // 1 = Sunday ... 7 = Saturday; 0 for the empty date.
  int dayOfWeek() const;
  // "YYYYMMDD", or eight blanks for the empty date.
  std::string dtos() const;
  // Days later (negative: earlier); the empty date stays empty.
  Date addDays(std::int64_t days) const;
  // Whole days from other to this; both must be non-empty.
  std::int64_t daysSince(Date other) const { return jdn_ - other.jdn_; }

  static bool isLeapYear(int year);
  static int daysInMonth(int year, int month);

  friend constexpr auto operator<=>(Date, Date) = default;

 private:
  explicit constexpr Date(std::int64_t jdn) : jdn_(jdn) {}
  std::int64_t jdn_ = 0;
};

}  // namespace voltrell::engine
