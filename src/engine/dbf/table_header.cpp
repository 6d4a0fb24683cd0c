/*
 * Converts between the bytes at the start of a table file and a TableHeader, and lays out the
 * fields of new or widened tables. Requested fields go through layoutFields, which checks them and
 * gives offsets; build uses its result whole, withField only the added field. Bytes from disk go
 * through parse, which refuses a header whose parts disagree, so that later code can rely on the
 * offsets and lengths. Both ways number the null bits with assignBits, since those numbers are not
 * stored in the file. A bad file is reported as Corrupt, a bad request as InvalidArgument.
 */
#include "engine/dbf/table_header.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "engine/dbf/dbf_format.h"
#include "engine/error.h"
#include "engine/io/byte_order.h"
#include "engine/text_case.h"

namespace voltrell::engine::dbf {
namespace {

[[noreturn]] void notATable(const std::filesystem::path& path, const std::string& what) {
  throw EngineError(ErrorKind::Corrupt, ErrorNumber::NotATable, "Not a table: " + what,
                    path.string());
}

[[noreturn]] void badSpec(const std::string& what) {
  throw EngineError(ErrorKind::InvalidArgument, ErrorNumber::InvalidValue, what);
}

bool isMemoType(FieldType type) {
  return type == FieldType::Memo || type == FieldType::General || type == FieldType::Picture ||
         type == FieldType::Blob;
}

bool knownType(char letter) {
  return std::string_view("CDLNFMGPWIYBTVQ0").find(letter) != std::string_view::npos;
}

// Gives out length bits (V/Q) and null bits in field order; returns the number of bits.
int assignBits(std::vector<Field>& fields) {
  int bits = 0;
  for (Field& f : fields) {
    if (f.type == FieldType::NullFlags) continue;
    // The length bit comes before the null bit of the same field. A nullable Varchar followed by a
    // nullable Integer gets bits 0 and 1, then 2, and the result is 3. Changing this order would
    // misread the null bytes of existing records.
    if (f.type == FieldType::Varchar || f.type == FieldType::Varbinary) f.varLengthBit = bits++;
    if (f.isNullable()) f.nullBit = bits++;
  }
  return bits;
}

// The width a field of `type` must have, or 0 when its length is free.
int fixedWidth(FieldType type, int memoWidth) {
  switch (type) {
    case FieldType::Date:
      return 8;
    case FieldType::Logical:
      return 1;
    case FieldType::Integer:
      return 4;
    case FieldType::Currency:
    case FieldType::Double:
    case FieldType::DateTime:
      return 8;
    default:
      // The width of a memo pointer depends on the table, so the caller passes it in; types left
      // at 0 take their length from the descriptor or the spec.
      return isMemoType(type) ? memoWidth : 0;
  }
}

bool validName(const std::string& name) {
  // The casts to unsigned char matter: the character tests are undefined for negative values,
  // which a plain char can hold for letters outside ASCII.
  if (name.empty() || name.size() > 10 || !std::isalpha(static_cast<unsigned char>(name[0])))
    return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

}  // namespace

bool TableHeader::foxFamily() const { return isFoxFamily(version); }

bool TableHeader::hasMemoFields() const {
  return std::any_of(fields.begin(), fields.end(), [](const Field& f) { return f.isMemoLike(); });
}

const Field* TableHeader::nullFlags() const {
  for (const Field& f : fields)
    if (f.type == FieldType::NullFlags) return &f;
  return nullptr;
}

Date headerDate(std::uint8_t year, std::uint8_t month, std::uint8_t day) {
  // Accepts both ways of storing the year: 124 becomes 2024 as years since 1900, and 24 becomes
  // 2024 as two digits. Bytes that form no valid date give an empty Date instead of an error.
  int fullYear = year > 99 ? 1900 + year : 2000 + year;
  auto date = Date::fromYmd(fullYear, month, day);
  return date ? *date : Date();
}

std::vector<Field> layoutFields(const std::vector<FieldSpec>& specs) {
  if (specs.empty()) badSpec("A table needs at least one field");
  std::vector<Field> fields;
  std::set<std::string> names;
  // Byte 0 of each record is the deletion mark, so the first field starts at 1.
  std::uint32_t offset = 1;
  for (const FieldSpec& spec : specs) {
    Field f;
    f.name = toUpper(spec.name);
    if (!validName(f.name)) badSpec("Bad field name \"" + spec.name + "\"");
    if (!names.insert(f.name).second) badSpec("Field " + f.name + " given twice");
    f.type = spec.type;
    const char letter = static_cast<char>(spec.type);
    // Narrower than knownType: types P, W, V, Q and 0 are accepted in an existing file but cannot
    // be requested here.
    if (std::string_view("CDLNFMGIYBT").find(letter) == std::string_view::npos)
      badSpec("Field " + f.name + ": type '" + std::string(1, letter) + "' cannot be created");
    int width = fixedWidth(spec.type, 4);
    f.length = width != 0 ? width : spec.length;
    if (spec.type == FieldType::Character && (f.length < 1 || f.length > 254))
      badSpec("Field " + f.name + ": character width must be 1 to 254");
    if (spec.type == FieldType::Numeric || spec.type == FieldType::Float) {
      if (f.length < 1 || f.length > 20)
        badSpec("Field " + f.name + ": numeric width must be 1 to 20");
      // The decimals need room for the point and one digit before it: width 5 allows up to 3.
      // Widths 1 and 2 allow none, as the limit is then -1 or 0.
      if (spec.decimals < 0 || (spec.decimals > 0 && spec.decimals > f.length - 2))
        badSpec("Field " + f.name + ": too many decimals for the width");
      f.decimals = spec.decimals;
    }
    if (spec.type == FieldType::Currency) f.decimals = 4;
    if (spec.type == FieldType::Double) f.decimals = std::clamp(spec.decimals, 0, 18);
    if (spec.nullable) f.flags |= kFieldNullable;
    if (std::string_view("IYBT").find(letter) != std::string_view::npos) f.flags |= kFieldBinary;
    if (spec.binary && (spec.type == FieldType::Character || spec.type == FieldType::Memo))
      f.flags |= kFieldBinary;
    f.offset = offset;
    offset += static_cast<std::uint32_t>(f.length);
    fields.push_back(f);
  }
  int bits = assignBits(fields);
  if (bits > 0) {
    Field nf;
    nf.name = "_NullFlags";
    nf.type = FieldType::NullFlags;
    nf.offset = offset;
    // Rounded up to whole bytes: 8 bits take 1 byte, 9 bits take 2.
    nf.length = (bits + 7) / 8;
    nf.flags = kFieldSystem | kFieldBinary;
    offset += static_cast<std::uint32_t>(nf.length);
    fields.push_back(nf);
  }
  // Tested after the system field is added, so 255 requested fields with one nullable among them
  // are refused.
  if (fields.size() > kMaxFields) badSpec("A table holds at most 255 fields");
  // The offset is now the full record length with the deletion mark. This limit has to hold before
  // build narrows the length to 16 bits.
  if (offset > kMaxRecordLength) badSpec("Record length over 65500 bytes");
  return fields;
}

TableHeader TableHeader::build(const std::vector<FieldSpec>& specs, std::uint8_t codePageMark) {
  TableHeader h;
  h.version = 0x30;
  h.fields = layoutFields(specs);
  h.codePageMark = codePageMark;
  h.headerLength = static_cast<std::uint16_t>(kHeaderSize + kDescriptorSize * h.fields.size() + 1 +
                                              kBacklinkSize);
  const Field& last = h.fields.back();
  h.recordLength =
      static_cast<std::uint16_t>(last.offset + static_cast<std::uint32_t>(last.length));
  h.flags = h.hasMemoFields() ? kFlagMemo : 0;
  return h;
}

// `b` must hold the whole header, while `fileSize` is the size of the entire file and also limits
// the record count. Throws on the first inconsistency, so a returned header has passed every
// check.
TableHeader TableHeader::parse(std::span<const std::uint8_t> b, std::uint64_t fileSize,
                               const std::filesystem::path& path) {
  if (b.size() < kHeaderSize) notATable(path, "file too short for a table header");
  TableHeader h;
  h.version = b[kOffVersion];
  switch (h.version) {
    case 0x30:
    case 0x31:
    case 0x32:
    case 0x03:
    case 0x83:
    case 0xF5:
    case 0xFB:
    case 0x43:
    case 0x63:
    case 0x8B:
    case 0xCB:
      break;
    default:
      notATable(path, "unknown version byte " + std::to_string(h.version));
  }
  h.lastUpdate = headerDate(b[kOffYear], b[kOffYear + 1], b[kOffYear + 2]);
  std::uint32_t storedCount = io::getLe(b, kOffCount, 4);
  h.headerLength = static_cast<std::uint16_t>(io::getLe(b, kOffHeaderLength, 2));
  h.recordLength = static_cast<std::uint16_t>(io::getLe(b, kOffRecordLength, 2));
  h.flags = b[kOffFlags];
  h.codePageMark = b[kOffCodePage];
  // These bounds keep the reads below inside `b`, and keep the subtraction of the header length
  // from the file size from wrapping around.
  if (h.headerLength < kHeaderSize + 1 || h.headerLength > fileSize || h.headerLength > b.size())
    notATable(path, "bad header length " + std::to_string(h.headerLength));
  // Room for the deletion mark and at least one byte of data; it also rules out a division by zero
  // when records are counted below.
  if (h.recordLength < 2) notATable(path, "bad record length " + std::to_string(h.recordLength));

  const int memoWidth = h.memoPointerWidth();
  std::size_t at = kHeaderSize;
  std::uint32_t offset = 1;
  std::set<std::string> names;
  for (;; at += kDescriptorSize) {
    // The terminator is looked for before a full descriptor is demanded, because fewer bytes than
    // a descriptor may follow it.
    if (at < h.headerLength && b[at] == kTerminator) break;
    if (at + kDescriptorSize > h.headerLength) notATable(path, "no end of the field descriptors");
    auto d = b.subspan(at, kDescriptorSize);
    Field f;
    std::size_t nameLength = 0;
    while (nameLength < kFieldNameSize && d[nameLength] != 0) ++nameLength;
    f.name.assign(reinterpret_cast<const char*>(d.data()), nameLength);
    while (!f.name.empty() && f.name.back() == ' ') f.name.pop_back();
    const char letter = static_cast<char>(d[kFieldType]);
    if (f.name.empty()) notATable(path, "field without a name");
    if (!knownType(letter))
      notATable(path, "field " + f.name + " has unknown type '" + std::string(1, letter) + "'");
    f.type = static_cast<FieldType>(letter);
    f.length = d[kFieldLength];
    f.decimals = d[kFieldDecimals];
    // Older tables keep the high byte of a character width in the decimals byte: length 44 with
    // decimals 1 means 44 + 256 = 300.
    if (!h.foxFamily() && f.type == FieldType::Character) {
      f.length += 256 * f.decimals;
      f.decimals = 0;
    }
    f.flags = h.foxFamily() ? d[kFieldFlags] : 0;
    if (f.isAutoIncrement()) {
      f.autoNext = io::getLe(d, kFieldAutoNext, 4);
      f.autoStep = d[kFieldAutoStep];
    }
    int width = fixedWidth(f.type, memoWidth);
    if ((width != 0 && f.length != width) || f.length == 0)
      notATable(path, "field " + f.name + " has bad length " + std::to_string(f.length));
    if (f.type == FieldType::Varchar || f.type == FieldType::Varbinary)
      if (f.length < 2) notATable(path, "field " + f.name + " too short for a length byte");
    if (f.type == FieldType::NullFlags && f.name != "_NullFlags")
      notATable(path, "system field " + f.name + " of type '0'");
    f.offset = offset;
    offset += static_cast<std::uint32_t>(f.length);
    if (h.fields.size() >= kMaxFields) notATable(path, "more than 255 fields");
    // Names are compared without regard to case. With the fixed name required above, this also
    // means that at most one _NullFlags field gets through.
    if (!names.insert(toUpper(f.name)).second)
      notATable(path, "field " + f.name + " appears twice");
    h.fields.push_back(f);
  }
  if (h.fields.empty()) notATable(path, "no fields");
  // The offset started at 1 and grew by each length, so fields of 10 and 4 bytes need a record
  // length of exactly 15. Any other value would shift every record after the first.
  if (offset != h.recordLength)
    notATable(path, "record length " + std::to_string(h.recordLength) +
                        " disagrees with the fields (" + std::to_string(offset) + ")");
  int bits = assignBits(h.fields);
  const Field* nf = h.nullFlags();
  // A _NullFlags field longer than needed is accepted; one too short would put some field's bit
  // outside it.
  if (bits > 0 && (nf == nullptr || nf->length * 8 < bits))
    notATable(path, "_NullFlags missing or too short");
  // `at` still points at the terminator, and the backlink follows it up to its first zero byte. A
  // header that ends early gives a shorter or empty backlink, not an error.
  if (h.foxFamily() && at + 1 < h.headerLength) {
    std::size_t end = std::min<std::size_t>(at + 1 + kBacklinkSize, h.headerLength);
    auto link = b.subspan(at + 1, end - at - 1);
    std::size_t n = 0;
    while (n < link.size() && link[n] != 0) ++n;
    h.backlink.assign(reinterpret_cast<const char*>(link.data()), n);
  }
  // Only whole records present in the file count: a stored count of 10 with room for 7 and a half
  // gives 7.
  std::uint64_t fits = (fileSize - h.headerLength) / h.recordLength;
  h.recordCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(storedCount, fits));
  return h;
}

// Returns a changed copy with the new field after the existing ones, whose offsets and lengths
// stay as they are. Being last, the field also gets the last bits, so the bits already used in old
// records keep their numbers.
TableHeader TableHeader::withField(const FieldSpec& spec) const {
  TableHeader h = *this;
  const Field* oldNulls = nullFlags();
  h.fields.clear();
  std::vector<FieldSpec> specs;
  for (const Field& f : fields) {
    if (f.type == FieldType::NullFlags) continue;
    h.fields.push_back(f);
    h.fields.back().nullBit = -1;
    h.fields.back().varLengthBit = -1;
    // Existing fields are passed on as one-byte character fields, because layoutFields would
    // refuse some of their real types, such as Varchar. Only the names matter here.
    specs.push_back({f.name, FieldType::Character, 1, 0, false, false});
  }
  specs.push_back(spec);
  Field added = layoutFields(specs).at(specs.size() - 1);  // checks the name against the others
  if (added.isMemoLike() && !foxFamily()) badSpec("A memo field cannot be added to an older table");
  if (!foxFamily()) added.flags = 0;
  // Replaces the offset that layoutFields worked out from the one-byte placeholders.
  added.offset = h.fields.back().offset + static_cast<std::uint32_t>(h.fields.back().length);
  h.fields.push_back(added);
  std::uint32_t end = added.offset + static_cast<std::uint32_t>(added.length);
  int bits = assignBits(h.fields);
  if (bits > 0) {
    Field nf;
    nf.name = "_NullFlags";
    nf.type = FieldType::NullFlags;
    nf.flags = oldNulls ? oldNulls->flags : static_cast<std::uint8_t>(kFieldSystem | kFieldBinary);
    nf.offset = end;
    // Never shorter than before: going from 8 bits to 9 widens it from 1 byte to 2, while a field
    // already 2 bytes long stays so.
    nf.length = std::max((bits + 7) / 8, oldNulls ? oldNulls->length : 0);
    end += static_cast<std::uint32_t>(nf.length);
    h.fields.push_back(nf);
  }
  if (h.fields.size() > kMaxFields) badSpec("A table holds at most 255 fields");
  if (end > kMaxRecordLength) badSpec("Record length over 65500 bytes");
  h.recordLength = static_cast<std::uint16_t>(end);
  const std::size_t descriptors = kHeaderSize + kDescriptorSize * h.fields.size() + 1;
  // An older header grows by the added descriptors and so keeps any spare bytes it had after the
  // terminator; the maximum makes sure that all descriptors fit.
  h.headerLength = static_cast<std::uint16_t>(
      foxFamily()
          ? descriptors + kBacklinkSize
          : std::max<std::size_t>(
                descriptors, headerLength + kDescriptorSize * (h.fields.size() - fields.size())));
  if (h.hasMemoFields() && foxFamily()) h.flags |= kFlagMemo;
  return h;
}

// The buffer has the size of `headerLength`, which must already suit the number of fields. It
// starts as zeros, so whatever is not set below, such as the rest of a short name, is written as
// zero.
std::vector<std::uint8_t> TableHeader::serialize() const {
  std::vector<std::uint8_t> b(headerLength, 0);
  b[kOffVersion] = version;
  putDateAndCount(b, lastUpdate, recordCount);
  io::putLe(b, kOffHeaderLength, 2, headerLength);
  io::putLe(b, kOffRecordLength, 2, recordLength);
  b[kOffFlags] = flags;
  b[kOffCodePage] = codePageMark;
  std::size_t at = kHeaderSize;
  for (const Field& f : fields) {
    std::span<std::uint8_t> d(b.data() + at, kDescriptorSize);
    std::copy_n(f.name.begin(), std::min<std::size_t>(f.name.size(), 10), d.begin());
    d[kFieldType] = static_cast<std::uint8_t>(f.type);
    if (foxFamily()) io::putLe(d, kFieldDisplacement, 4, f.offset);
    d[kFieldLength] = static_cast<std::uint8_t>(f.length & 0xFF);
    // The reverse of the split width in parse: 300 is stored as 44 in the length byte and 1 here.
    d[kFieldDecimals] = static_cast<std::uint8_t>(
        !foxFamily() && f.type == FieldType::Character ? f.length >> 8 : f.decimals);
    d[kFieldFlags] = f.flags;
    if (f.isAutoIncrement()) {
      io::putLe(d, kFieldAutoNext, 4, f.autoNext);
      d[kFieldAutoStep] = f.autoStep;
    }
    at += kDescriptorSize;
  }
  b[at] = kTerminator;
  if (foxFamily())
    std::copy_n(backlink.begin(), std::min(backlink.size(), kBacklinkSize),
                b.begin() + static_cast<std::ptrdiff_t>(at + 1));
  return b;
}

void TableHeader::putDateAndCount(std::span<std::uint8_t> b, Date date, std::uint32_t count) const {
  // An empty date leaves the three date bytes in `b` as they were; the count is written either
  // way.
  if (!date.isEmpty()) {
    // For 2024 an older table gets 124 and a newer one 24; headerDate reads both as 2024.
    const bool sinceNineteenHundred = !foxFamily() && date.year() >= 1900;
    b[kOffYear] =
        static_cast<std::uint8_t>(sinceNineteenHundred ? date.year() - 1900 : date.year() % 100);
    b[kOffYear + 1] = static_cast<std::uint8_t>(date.month());
    b[kOffYear + 2] = static_cast<std::uint8_t>(date.day());
  }
  io::putLe(b, kOffCount, 4, count);
}

}  // namespace voltrell::engine::dbf
