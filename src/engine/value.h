#pragma once
// A field value as the engine hands it out and takes it in. Text is in the table's code
// page (bytes, not Unicode); conversion to Unicode happens above the engine.

#include <cstdint>
#include <string>
#include <variant>

#include "engine/date.h"

namespace voltrell::engine {

struct DateTime {
  Date date;
  std::uint32_t milliseconds = 0;  // since midnight
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

struct Null {
  friend bool operator==(Null, Null) { return true; }
};

// C, V, M, G, P, W, Q: std::string (character fields padded to their width with blanks);
// D: Date; L: bool; N, F, B, Y: double; I: std::int64_t; T: DateTime; NULL: Null.
using Value = std::variant<Null, std::string, Date, bool, double, std::int64_t, DateTime>;

}  // namespace voltrell::engine
