#pragma once
// Key bytes of binary values, ordered by plain byte comparison: numbers and dates as
// transformed big-endian doubles, 4-byte integers with the sign bit flipped.

#include <cstdint>
#include <string>

#include "engine/date.h"
#include "engine/value.h"

namespace voltrell::engine::cdx {

std::string numberKey(double value);  // 8 bytes; -0 is stored as +0
std::string dateKey(Date date);       // 8 bytes: the Julian day as a number key
std::string dateTimeKey(const DateTime& value);
std::string integerKey(std::int64_t value);    // 4 bytes
double numberFromKey(const std::string& key);  // inverse of numberKey

}  // namespace voltrell::engine::cdx
