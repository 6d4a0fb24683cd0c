/*
 * Builds key bytes whose plain byte order is the order of the values. Dates and datetimes become
 * day counts and go through numberKey, while integerKey has its own 4-byte form.
 */
#include "engine/cdx/key_encoding.h"

#include <bit>
#include <cstring>

namespace voltrell::engine::cdx {

std::string numberKey(double value) {
  if (value == 0) value = 0;  // folds -0 into +0
  auto bits = std::bit_cast<std::uint64_t>(value);
  // Setting the top bit puts positives above negatives; inverting a negative makes larger
  // magnitudes sort lower. 1.0 goes from 3FF0... to BFF0..., and -1.0 from BFF0... to 400F....
  bits = (bits >> 63) == 0 ? bits ^ (std::uint64_t{1} << 63) : ~bits;
  std::string key(8, '\0');
  for (int i = 0; i < 8; ++i)
    key[static_cast<std::size_t>(i)] = static_cast<char>(bits >> (56 - 8 * i));
  return key;
}

double numberFromKey(const std::string& key) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) {
    bits = (bits << 8) | static_cast<std::uint8_t>(key[static_cast<std::size_t>(i)]);
  }
  bits = (bits >> 63) != 0 ? bits ^ (std::uint64_t{1} << 63) : ~bits;
  return std::bit_cast<double>(bits);
}

std::string dateKey(Date date) { return numberKey(static_cast<double>(date.julianDay())); }

std::string dateTimeKey(const DateTime& value) {
  // An empty date gives the key of 0 whatever its time part holds.
  if (value.date.isEmpty()) return numberKey(0);
  // The time is a fraction of a day: noon, 43200000 ms, adds 0.5.
  return numberKey(static_cast<double>(value.date.julianDay()) +
                   static_cast<double>(value.milliseconds) / 86400000.0);
}

std::string integerKey(std::int64_t value) {
  // -1 becomes 7FFFFFFF and 0 becomes 80000000, so negatives sort first.
  auto bits = static_cast<std::uint32_t>(value) ^ 0x80000000u;
  std::string key(4, '\0');
  for (int i = 0; i < 4; ++i)
    key[static_cast<std::size_t>(i)] = static_cast<char>(bits >> (24 - 8 * i));
  return key;
}

}  // namespace voltrell::engine::cdx
