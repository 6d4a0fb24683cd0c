/*
 * Translates between the bytes of one record and Value objects, a field at a time, in a buffer the
 * caller owns; no file is touched here. decode looks at the null bit before the bytes, and encode
 * throws for a value that does not fit. Null bits and the length bits of V/Q fields lie together
 * in the hidden _NullFlags field, so writing one field can also change bytes there. Memo fields
 * hold a block number, which goes through memoPointer and setMemoPointer. blankRecord supplies a
 * buffer whose fields decode as empty, zero or false.
 */
#include "engine/dbf/record_codec.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/error.h"
#include "engine/io/byte_order.h"

namespace voltrell::engine::dbf {
namespace {

[[noreturn]] void refuse(const Field& field, const std::string& what) {
  throw EngineError(ErrorKind::InvalidArgument, ErrorNumber::InvalidValue,
                    "Value does not fit field " + field.name, what);
}

// The offset counts from the start of the span, so callers pass the whole record, deletion flag
// included.
std::span<const std::uint8_t> bytesOf(const Field& f, std::span<const std::uint8_t> record) {
  return record.subspan(f.offset, static_cast<std::size_t>(f.length));
}
std::span<std::uint8_t> bytesOf(const Field& f, std::span<std::uint8_t> record) {
  return record.subspan(f.offset, static_cast<std::size_t>(f.length));
}

// Blanks and NULs are dropped wherever they stand, so left-aligned and right-aligned numbers read
// alike.
double parseNumber(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (std::uint8_t c : bytes)
    if (c != ' ' && c != 0) text.push_back(static_cast<char>(c));
  // A blank field and one filled with asterisks both read as 0.
  if (text.empty() || text[0] == '*') return 0;
  const char* first = text.data();
  // std::from_chars accepts a minus sign but no plus sign.
  if (*first == '+') ++first;
  double value = 0;
  // It ignores the locale, so the point is always the decimal separator. Text that is no number
  // leaves value at 0, and characters after a number are ignored.
  std::from_chars(first, text.data() + text.size(), value);
  return value;
}

// Takes both number alternatives of Value, so numeric fields accept either; nothing means another
// type, which the caller reports.
std::optional<double> numberOf(const Value& value) {
  if (auto d = std::get_if<double>(&value)) return *d;
  if (auto i = std::get_if<std::int64_t>(&value)) return static_cast<double>(*i);
  return std::nullopt;
}

const char* typeName(const Value& value) {
  // The variant's index picks the name, so this order must follow the alternatives of Value.
  static const char* const names[] = {"NULL",     "text",       "a date",     "a logical",
                                      "a number", "an integer", "a date-time"};
  return names[value.index()];
}

}  // namespace

// Returns the number right-aligned in exactly `length` characters, or nothing if it is not finite
// or too wide. For 12.5 with length 6 and 2 decimals, scaled is 1250, the digits split into "12"
// and "50", and the result is " 12.50".
std::optional<std::string> formatNumeric(double value, int length, int decimals) {
  if (!std::isfinite(value)) return std::nullopt;
  const auto places = static_cast<std::size_t>(std::max(decimals, 0));
  std::string text;
  const double scaled = value * std::pow(10.0, decimals);
  // The limit lies below 2^63, about 9.22e18, so std::llround gets a value that fits a long long.
  if (std::fabs(scaled) < 9e18) {
    // Half away from zero, as xBase rounds; the digits then get their decimal point.
    const long long whole = std::llround(scaled);
    // Negating in unsigned arithmetic avoids signed overflow.
    const unsigned long long magnitude = whole < 0 ? 0ULL - static_cast<unsigned long long>(whole)
                                                   : static_cast<unsigned long long>(whole);
    std::string digits = std::to_string(magnitude);
    // At least one digit must stand before the point: 0.05 with 2 decimals gives "5", padded to
    // "005" and written as "0.05".
    if (digits.size() <= places) digits.insert(digits.begin(), places + 1 - digits.size(), '0');
    const std::size_t point = digits.size() - places;
    // The sign comes from the rounded number, so -0.001 with 2 decimals becomes "0.00" without a
    // minus.
    if (whole < 0) text.push_back('-');
    text.append(digits, 0, point);
    if (places > 0) {
      text.push_back('.');
      text.append(digits, point, places);
    }
  } else {
    // Values too large for the integer route are printed directly; the width test below still
    // decides whether they fit.
    char buffer[400];
    text.assign(buffer, std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::fixed, decimals)
                            .ptr);
  }
  if (text.size() > static_cast<std::size_t>(length)) return std::nullopt;
  return std::string(static_cast<std::size_t>(length) - text.size(), ' ') + text;
}

RecordCodec::RecordCodec(const std::vector<Field>& fields, int memoPointerWidth)
    : fields_(fields), memoWidth_(memoPointerWidth) {
  // nullFlags_ points at an element of fields_, so it is valid only while that vector keeps its
  // elements in place. Without such a field it stays null, and bit and setBit then do nothing.
  for (const Field& f : fields_)
    if (f.type == FieldType::NullFlags) nullFlags_ = &f;
}

// A negative index means the field has no such bit and reads as false. Index 10 is bit 2 of the
// second flag byte.
bool RecordCodec::bit(int index, std::span<const std::uint8_t> record) const {
  if (index < 0 || nullFlags_ == nullptr) return false;
  return (record[nullFlags_->offset + static_cast<std::uint32_t>(index / 8)] >> (index % 8)) & 1;
}

// Changes one bit and keeps its neighbours, which belong to other fields.
void RecordCodec::setBit(int index, bool on, std::span<std::uint8_t> record) const {
  if (index < 0 || nullFlags_ == nullptr) return;
  std::uint8_t& byte = record[nullFlags_->offset + static_cast<std::uint32_t>(index / 8)];
  const auto mask = static_cast<std::uint8_t>(1u << (index % 8));
  byte = on ? static_cast<std::uint8_t>(byte | mask) : static_cast<std::uint8_t>(byte & ~mask);
}

bool RecordCodec::isNull(const Field& field, std::span<const std::uint8_t> record) const {
  return bit(field.nullBit, record);
}

std::string RecordCodec::stored(const Field& field, std::span<const std::uint8_t> record) const {
  auto b = bytesOf(field, record);
  std::size_t size = b.size();
  // A set length bit means the last byte holds the length: "abc" in a width of 10 has 3 there. The
  // minimum keeps a damaged length from reaching past the data. With the bit clear, the full width
  // is data.
  if (field.varLengthBit >= 0 && bit(field.varLengthBit, record))
    size = std::min<std::size_t>(b.back(), b.size() - 1);
  return std::string(reinterpret_cast<const char*>(b.data()), size);
}

Value RecordCodec::decode(const Field& field, std::span<const std::uint8_t> record) const {
  if (isNull(field, record)) return Null{};
  auto b = bytesOf(field, record);
  switch (field.type) {
    case FieldType::Date: {
      auto date = Date::fromDtos(std::string_view(reinterpret_cast<const char*>(b.data()), 8));
      // Bytes that form no date read as the empty date, so one bad field does not stop the reading
      // of a record.
      return date ? *date : Date();
    }
    case FieldType::Logical:
      return b[0] == 'T' || b[0] == 't' || b[0] == 'Y' || b[0] == 'y';
    case FieldType::Numeric:
    case FieldType::Float:
      return parseNumber(b);
    case FieldType::Double:
      return std::bit_cast<double>(io::getLe64(b, 0));
    case FieldType::Currency:
      // Currency is a signed count of ten-thousandths: 125000 reads as 12.5.
      return static_cast<double>(static_cast<std::int64_t>(io::getLe64(b, 0))) / 10000.0;
    case FieldType::Integer:
      // The cast through 32 bits restores the sign: four 0xFF bytes give -1, not 4294967295.
      return static_cast<std::int64_t>(static_cast<std::int32_t>(io::getLe(b, 0, 4)));
    case FieldType::DateTime: {
      std::uint32_t jdn = io::getLe(b, 0, 4);
      // Day 0 is the empty date-time, whatever the time bytes hold.
      if (jdn == 0) return DateTime{};
      return DateTime{Date::fromJulianDay(jdn), io::getLe(b, 4, 4)};
    }
    default:
      if (field.isMemoLike())
        throw EngineError(ErrorKind::InvalidArgument, ErrorNumber::InvalidValue,
                          "Memo field decoded as a value", field.name);
      // Text comes back as stored, so a Character value keeps its trailing blanks.
      return stored(field, record);
  }
}

void RecordCodec::setNull(const Field& field, bool null, std::span<std::uint8_t> record) const {
  // Refused before anything is written, so a field without a null bit keeps its old value.
  if (null && field.nullBit < 0) refuse(field, "the field cannot hold NULL");
  setBit(field.nullBit, null, record);
}

void RecordCodec::encode(const Field& field, const Value& value,
                         std::span<std::uint8_t> record) const {
  auto b = bytesOf(field, record);
  if (std::holds_alternative<Null>(value)) {
    setNull(field, true, record);
    bool binaryLayout =
        std::string_view("IYBTMGPWQ").find(static_cast<char>(field.type)) != std::string_view::npos;
    // The null bit decides, but the bytes are still set to a neutral filling. Zeros suit memo
    // fields of either pointer width, as memoPointer skips NUL bytes and returns 0.
    std::fill(b.begin(), b.end(), binaryLayout ? 0 : ' ');
    return;
  }
  // This never returns, because refuse throws; the cases below dereference their pointers relying
  // on that.
  auto wrongType = [&](const char* wanted) {
    refuse(field, std::string("expected ") + wanted + ", got " + typeName(value));
  };
  // Without this a field that was NULL would still decode as NULL; setBit ignores fields that have
  // no null bit.
  setBit(field.nullBit, false, record);
  switch (field.type) {
    case FieldType::Character:
    case FieldType::Varchar:
    case FieldType::Varbinary: {
      auto text = std::get_if<std::string>(&value);
      if (text == nullptr) wrongType("text");
      if (text->size() > b.size())
        refuse(field, std::to_string(text->size()) + " characters for a width of " +
                          std::to_string(b.size()));
      const std::uint8_t filler = field.type == FieldType::Varbinary ? 0 : ' ';
      // The whole width is filled first, so nothing of a longer old value remains behind the new
      // text.
      std::fill(b.begin(), b.end(), field.type == FieldType::Character ? ' ' : filler);
      std::memcpy(b.data(), text->data(), text->size());
      if (field.varLengthBit >= 0) {
        // "abc" in a width of 10 sets the bit and puts 3 in the last byte. Text of exactly 10
        // characters needs that byte itself, so the bit is cleared.
        bool shorter = text->size() < b.size();
        setBit(field.varLengthBit, shorter, record);
        if (shorter) b.back() = static_cast<std::uint8_t>(text->size());
      }
      return;
    }
    case FieldType::Date: {
      auto date = std::get_if<Date>(&value);
      if (date == nullptr) wrongType("a date");
      std::string text = date->dtos();
      // dtos() gives eight characters for the empty date too, namely blanks.
      std::memcpy(b.data(), text.data(), 8);
      return;
    }
    case FieldType::Logical: {
      auto flag = std::get_if<bool>(&value);
      if (flag == nullptr) wrongType("a logical");
      b[0] = *flag ? 'T' : 'F';
      return;
    }
    case FieldType::Numeric:
    case FieldType::Float: {
      auto number = numberOf(value);
      if (!number) wrongType("a number");
      auto text = formatNumeric(*number, field.length, field.decimals);
      if (!text)
        refuse(field, "the number needs more than " + std::to_string(field.length) +
                          " characters with " + std::to_string(field.decimals) + " decimals");
      // formatNumeric has padded the text to the field's length, so it covers every byte.
      std::memcpy(b.data(), text->data(), b.size());
      return;
    }
    case FieldType::Double: {
      auto number = numberOf(value);
      if (!number) wrongType("a number");
      io::putLe(b, 0, 8, std::bit_cast<std::uint64_t>(*number));
      return;
    }
    case FieldType::Currency: {
      auto number = numberOf(value);
      if (!number) wrongType("a number");
      double scaled = std::round(*number * 10000.0);
      // Written as a negated test so that NaN, for which every comparison is false, is refused
      // too. The limit is below 2^63, which keeps the cast in range.
      if (!(std::fabs(scaled) < 9.2e18)) refuse(field, "the amount is out of range");
      io::putLe(b, 0, 8, static_cast<std::uint64_t>(static_cast<std::int64_t>(scaled)));
      return;
    }
    case FieldType::Integer: {
      auto number = numberOf(value);
      if (!number) wrongType("an integer");
      // Fractions are refused here, not rounded as in Numeric fields: 2.5 throws. NaN fails the
      // first comparison, and the range is tested before the cast, which is undefined for values
      // outside it.
      if (*number != std::trunc(*number) || *number < std::numeric_limits<std::int32_t>::min() ||
          *number > std::numeric_limits<std::int32_t>::max())
        refuse(field, "not a 32-bit whole number");
      io::putLe(b, 0, 4, static_cast<std::uint32_t>(static_cast<std::int32_t>(*number)));
      return;
    }
    case FieldType::DateTime: {
      DateTime stamp;
      if (auto dt = std::get_if<DateTime>(&value))
        stamp = *dt;
      else if (auto d = std::get_if<Date>(&value))
        stamp = DateTime{*d, 0};
      else
        wrongType("a date-time");
      // A day has 86,400,000 milliseconds, so the last valid value is 86,399,999, or 23:59:59.999.
      if (stamp.milliseconds >= 86'400'000u)
        refuse(field, "milliseconds past midnight out of range");
      io::putLe(b, 0, 4, static_cast<std::uint64_t>(stamp.date.julianDay()));
      // An empty date drops its time, so all eight bytes are zero and it reads back as an empty
      // DateTime.
      io::putLe(b, 4, 4, stamp.date.isEmpty() ? 0 : stamp.milliseconds);
      return;
    }
    default:
      throw EngineError(ErrorKind::InvalidArgument, ErrorNumber::InvalidValue,
                        "Field cannot be written as a value", field.name);
  }
}

std::uint32_t RecordCodec::memoPointer(const Field& field,
                                       std::span<const std::uint8_t> record) const {
  auto b = bytesOf(field, record);
  // Four-byte pointers are binary; other widths hold decimal digits padded with blanks.
  if (memoWidth_ == 4) return io::getLe(b, 0, 4);
  std::uint64_t block = 0;
  for (std::uint8_t c : b) {
    if (c >= '0' && c <= '9')
      block = block * 10 + (c - '0');
    else if (c != ' ' && c != 0)
      return 0;
    // Testing after each digit keeps the 64-bit sum from overflowing however wide the field is.
    // Numbers above 32 bits, like foreign characters, give 0.
    if (block > 0xFFFFFFFFu) return 0;
  }
  return static_cast<std::uint32_t>(block);
}

void RecordCodec::setMemoPointer(const Field& field, std::uint32_t block,
                                 std::span<std::uint8_t> record) const {
  auto b = bytesOf(field, record);
  if (memoWidth_ == 4) {
    io::putLe(b, 0, 4, block);
    return;
  }
  std::fill(b.begin(), b.end(), ' ');
  // Block 0 is left blank, which memoPointer reads back as 0.
  if (block == 0) return;
  std::string digits = std::to_string(block);
  // Digits are right-aligned: block 123 in ten bytes is seven blanks and "123". The field must be
  // wide enough for the digits; ten bytes hold any 32-bit number.
  std::memcpy(b.data() + b.size() - digits.size(), digits.data(), digits.size());
}

std::vector<std::uint8_t> RecordCodec::blankRecord(std::size_t recordLength) const {
  // Blanks also set the first byte to the live flag and suit the text-like types: a blank number
  // reads as 0, a blank logical as false and a blank date as empty.
  std::vector<std::uint8_t> record(recordLength, ' ');
  for (const Field& f : fields_) {
    auto b = bytesOf(f, std::span<std::uint8_t>(record));
    if (f.type == FieldType::NullFlags || f.type == FieldType::Varbinary ||
        std::string_view("IYBTW").find(static_cast<char>(f.type)) != std::string_view::npos ||
        (f.isMemoLike() && memoWidth_ == 4))
      std::fill(b.begin(), b.end(), 0);
  }
  // A second pass is needed because the first one zeroes the _NullFlags field and would wipe
  // length bits set earlier. A set bit with a last byte of 0 makes the value an empty string, not
  // a full width of filler.
  for (const Field& f : fields_)
    if (f.varLengthBit >= 0) {
      setBit(f.varLengthBit, true, record);
      bytesOf(f, std::span<std::uint8_t>(record)).back() = 0;
    }
  return record;
}

}  // namespace voltrell::engine::dbf
