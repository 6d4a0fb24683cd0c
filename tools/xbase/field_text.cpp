/*
 * Converts field values to CSV text and back. fieldText picks the format mainly from the kind of
 * value the table returns, while parseFieldText picks the parser from the field's type and throws
 * when the value does not fit. Both ask holdsBytes first whether the content is hex or text, so
 * the two directions must be changed together. The helpers between them are strict: they accept a
 * whole string or refuse it.
 */
#include "field_text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace voltrell::xbase {
namespace {

using engine::Field;
using engine::FieldType;
using engine::Value;

// For the character and memo types the field's binary flag decides; their bytes then bypass code
// page conversion.
bool holdsBytes(const Field& field) {
  switch (field.type) {
    case FieldType::General:
    case FieldType::Picture:
    case FieldType::Blob:
    case FieldType::Varbinary:
      return true;
    case FieldType::Character:
    case FieldType::Varchar:
    case FieldType::Memo:
      return field.isBinary();
    default:
      return false;
  }
}

std::string toHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    // Without the cast, a byte from 0x80 up could be negative where char is signed and would index
    // outside kDigits. 0xE9 gives "E9".
    const auto b = static_cast<unsigned char>(c);
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
  }
  return out;
}

std::string fromHex(std::string_view text) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  // Checked before the loop so that text[i + 1] stays in range. Upper and lower case are both
  // read, so "4a6F" gives the bytes 4A and 6F.
  if (text.size() % 2 != 0) throw FieldTextError("hex value has an odd number of digits");
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = digit(text[i]);
    const int low = digit(text[i + 1]);
    if (high < 0 || low < 0) throw FieldTextError("not a hex value");
    out += static_cast<char>(high * 16 + low);
  }
  return out;
}

std::string fixed(double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

std::string shortest(double value) {
  char buffer[64];
  // to_chars without a precision writes the fewest digits that read back as the same double, so
  // 0.1 stays "0.1".
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string dateText(engine::Date date) {
  if (date.isEmpty()) return "";
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", date.year(), date.month(), date.day());
  return buffer;
}

std::string trimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

std::string trimTrailing(std::string_view text) {
  // For an all-blank text the search gives npos, and npos + 1 wraps to 0, which yields an empty
  // string.
  return std::string(text.substr(0, text.find_last_not_of(' ') + 1));
}

// A number written as digits with an optional minus sign and decimal point.
struct Decimal {
  double value = 0;
  int decimals = 0;  // digits after the point that matter (trailing zeros dropped)
  int digits = 0;    // significant digits
};

// Decimal fields hold at most this many significant digits exactly (through a double).
constexpr int kExactDigits = 15;

// Refuses exponents, a plus sign, inner blanks and a second point. For "-012.50" the value is
// -12.5; dropping the outer zeros leaves "12" and "5", so decimals is 1 and digits is 3.
std::optional<Decimal> parseDecimal(std::string_view text) {
  const std::size_t at = text.starts_with('-') ? 1 : 0;
  const std::size_t point = text.find('.');
  std::string_view whole =
      text.substr(at, point == std::string_view::npos ? text.npos : point - at);
  std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
  auto allDigits = [](std::string_view s) { return s.find_first_not_of("0123456789") == s.npos; };
  if ((whole.empty() && fraction.empty()) || !allDigits(whole) || !allDigits(fraction)) {
    return std::nullopt;
  }
  Decimal number;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), number.value,
                                      std::chars_format::fixed);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  while (fraction.ends_with('0')) fraction.remove_suffix(1);
  while (whole.starts_with('0')) whole.remove_prefix(1);
  number.decimals = static_cast<int>(fraction.size());
  std::string significant = std::string(whole) + std::string(fraction);
  // Zeros ahead of the first other digit do not count: "0.0012" has 2 digits but 4 decimals. For a
  // zero, significant is empty and the search gives npos, which std::min turns into a count of 0.
  number.digits = static_cast<int>(
      significant.size() - std::min(significant.size(), significant.find_first_not_of('0')));
  return number;
}

// The number written by `count` digits at `at`, or -1 when they are not all digits.
int digitsAt(std::string_view text, std::size_t at, std::size_t count) {
  // Callers may ask for positions beyond the end; this check lets them do so before they have
  // tested the length.
  if (at + count > text.size()) return -1;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

engine::Date parseDate(std::string_view text) {
  const int year = digitsAt(text, 0, 4);
  const int month = digitsAt(text, 5, 2);
  const int day = digitsAt(text, 8, 2);
  // The length is tested first so that text[4] and text[7] are read only when they exist.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-' || year < 0 || month < 0 || day < 0) {
    throw FieldTextError("not a date of the form YYYY-MM-DD");
  }
  // Digits in the right places can still name a day that does not exist, so an empty result is
  // refused as well.
  const auto date = engine::Date::fromYmd(year, month, day);
  if (!date) throw FieldTextError("no such date");
  return *date;
}

Value parseNumber(std::string_view text, const Field& field) {
  const std::optional<Decimal> number = parseDecimal(text);
  if (!number) throw FieldTextError("not a number");
  const double value = number->value;
  switch (field.type) {
    case FieldType::Integer:
      // Trailing zeros were dropped, so "5.00" is accepted for an integer field and "5.5" is not.
      // The range check comes before the cast to an integer.
      if (number->decimals > 0 || value < std::numeric_limits<std::int32_t>::min() ||
          value > std::numeric_limits<std::int32_t>::max()) {
        throw FieldTextError("not a whole number from -2147483648 to 2147483647");
      }
      return static_cast<std::int64_t>(value);
    case FieldType::Double:
      return value;
    default:
      break;
  }
  // Integer and double fields have already returned, so this limit applies to currency, numeric
  // and float fields.
  if (number->digits > kExactDigits) {
    throw FieldTextError("has more than " + std::to_string(kExactDigits) +
                         " significant digits, which cannot be stored exactly");
  }
  if (field.type == FieldType::Currency) {
    if (number->decimals > 4)
      throw FieldTextError("has more than the 4 decimals of a currency field");
    return value;
  }
  // The width includes sign and point: in N(5,2), "99.99" takes 5 characters and fits, while
  // "123.45" takes 6 and is refused. Testing the decimals first means that surplus digits are
  // refused instead of rounded away.
  if (number->decimals > field.decimals ||
      fixed(value, field.decimals).size() > static_cast<std::size_t>(field.length)) {
    throw FieldTextError("does not fit " + fieldTypeText(field));
  }
  return value;
}

Value parseDateTime(std::string_view text) {
  // A text shorter than ten characters is refused inside parseDate, with the message for a date.
  const engine::Date date = parseDate(text.substr(0, 10));
  const int hours = digitsAt(text, 11, 2);
  const int minutes = digitsAt(text, 14, 2);
  const int seconds = digitsAt(text, 17, 2);
  const bool withMillis = text.size() == 23 && text[19] == '.';
  const int millis = withMillis ? digitsAt(text, 20, 3) : 0;
  // Only lengths 19 and 23 get past the first test, so the separators can then be read by index. A
  // millisecond part needs exactly three digits.
  if ((text.size() != 19 && !withMillis) || text[10] != ' ' || text[13] != ':' || text[16] != ':' ||
      hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59 ||
      millis < 0) {
    throw FieldTextError("not a date and time of the form YYYY-MM-DD HH:MM:SS[.mmm]");
  }
  // Milliseconds since midnight, at most 86399999 for 23:59:59.999.
  const auto ms =
      static_cast<std::uint32_t>(((hours * 60 + minutes) * 60 + seconds) * 1000 + millis);
  return engine::DateTime{date, ms};
}

}  // namespace

std::string fieldTypeText(const Field& field) {
  std::string text(1, static_cast<char>(field.type));
  switch (field.type) {
    case FieldType::Character:
    case FieldType::Varchar:
    case FieldType::Varbinary:
      return text + "(" + std::to_string(field.length) + ")";
    case FieldType::Numeric:
    case FieldType::Float:
      return text + "(" + std::to_string(field.length) + "," + std::to_string(field.decimals) + ")";
    default:
      return text;
  }
}

std::string fieldText(const engine::Table& table, const Field& field, engine::CodePage page) {
  if (table.isNull(field.name)) return "";
  const Value value = table.get(field.name);
  if (const auto* text = std::get_if<std::string>(&value)) {
    if (holdsBytes(field)) return toHex(*text);
    // Only character fields lose trailing blanks, which parseFieldText adds as padding; in varchar
    // and memo text they are part of the value.
    return engine::toUtf8(field.type == FieldType::Character ? trimTrailing(*text) : *text, page);
  }
  if (const auto* date = std::get_if<engine::Date>(&value)) return dateText(*date);
  if (const auto* flag = std::get_if<bool>(&value)) return *flag ? "T" : "F";
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return std::to_string(*integer);
  if (const auto* number = std::get_if<double>(&value)) {
    if (field.type == FieldType::Currency) return fixed(*number, 4);
    // A double field with no decimals set gets the shortest exact form, since fixed() with 0
    // decimals would round 2.75 to "3".
    if (field.type == FieldType::Double && field.decimals == 0) return shortest(*number);
    return fixed(*number, field.decimals);
  }
  if (const auto* stamp = std::get_if<engine::DateTime>(&value)) {
    if (stamp->date.isEmpty()) return "";
    const std::uint32_t ms = stamp->milliseconds;
    char buffer[32];
    // The leading blank separates date and time. For 45296789 ms the parts are 12, 34, 56 and 789,
    // giving " 12:34:56.789".
    std::snprintf(buffer, sizeof buffer, " %02u:%02u:%02u.%03u", ms / 3600000, ms / 60000 % 60,
                  ms / 1000 % 60, ms % 1000);
    return dateText(stamp->date) + buffer;
  }
  return "";
}

std::optional<Value> parseFieldText(std::string_view text, const Field& field,
                                    engine::CodePage page) {
  // Only a truly empty text means no value. A text of blanks goes on: a character field stores it,
  // while a number, date or logical field refuses it after trimming.
  if (text.empty()) return std::nullopt;
  if (holdsBytes(field)) {
    std::string bytes = fromHex(text);
    if (field.type == FieldType::Varbinary &&
        bytes.size() > static_cast<std::size_t>(field.length)) {
      throw FieldTextError("longer than " + std::to_string(field.length) + " bytes");
    }
    return Value{std::move(bytes)};
  }
  switch (field.type) {
    case FieldType::Character:
    case FieldType::Varchar:
    case FieldType::Memo: {
      std::optional<std::string> bytes = engine::toCodePage(text, page);
      if (!bytes) {
        throw FieldTextError("holds a character that code page " +
                             std::string(engine::codePageName(page)) + " cannot store");
      }
      if (field.type == FieldType::Memo) return Value{std::move(*bytes)};
      // The length is measured after conversion, in bytes of the code page, because a letter such
      // as é takes two bytes in UTF-8 but one in a single-byte code page.
      if (bytes->size() > static_cast<std::size_t>(field.length)) {
        throw FieldTextError("longer than " + std::to_string(field.length) + " characters");
      }
      if (field.type == FieldType::Character)
        bytes->resize(static_cast<std::size_t>(field.length), ' ');
      return Value{std::move(*bytes)};
    }
    case FieldType::Date:
      return Value{parseDate(trimBlanks(text))};
    case FieldType::DateTime:
      return parseDateTime(trimBlanks(text));
    case FieldType::Logical: {
      const std::string flag = trimBlanks(text);
      if (flag == "T" || flag == "t" || flag == "Y" || flag == "y") return Value{true};
      if (flag == "F" || flag == "f" || flag == "N" || flag == "n") return Value{false};
      throw FieldTextError("not a logical value (T, F, Y or N)");
    }
    case FieldType::Numeric:
    case FieldType::Float:
    case FieldType::Integer:
    case FieldType::Currency:
    case FieldType::Double:
      return parseNumber(trimBlanks(text), field);
    default:
      break;
  }
  // Reached by types that have no case above; those holding bytes were dealt with before the
  // switch.
  throw FieldTextError("fields of type " + fieldTypeText(field) + " cannot be imported");
}

}  // namespace voltrell::xbase
