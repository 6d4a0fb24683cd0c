/*
 * Translates text between UTF-8 and three single-byte code pages, and changes letter case directly
 * on code page bytes. The 128-entry tables serve both directions: indexed by byte they give the
 * code point, and sorted once into reverse tables they give the byte. toCodePage decodes one code
 * point at a time, looks up its byte and gives up at the first that fails, while toUtf8 has no
 * failing path. LetterCase derives its byte maps from the same tables, so a case change cannot
 * produce a character the page lacks. Reverse tables and case maps are function-local statics,
 * built on first use and constant afterwards.
 */
#include "engine/codepage.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "engine/error.h"

namespace voltrell::engine {
namespace {

// Unicode code points of bytes 0x80-0xFF.
using HighHalf = std::array<char32_t, 128>;

// Entry i belongs to byte 0x80 + i, so the position is the data: byte 0x80 is entry 0, U+20AC.
// Inserting or dropping an entry would shift every byte after it, in both directions.
constexpr HighHalf kWindows1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039,
    0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3,
    0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB,
    0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3,
    0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB,
    0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

// The same letter sits at different bytes in different pages: é (U+00E9) is entry 2 here, byte
// 0x82, but byte 0xE9 in Windows 1252. Bytes are therefore meaningless without their page.
constexpr HighHalf kDos437 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

constexpr HighHalf kDos850 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557,
    0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9,
    0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

// Returns a reference to a constant with static lifetime, so callers may keep it. The Windows 1252
// case breaks out to the final return, which also gives a value outside the enumerators a defined
// result.
const HighHalf& highHalf(CodePage page) {
  switch (page) {
    case CodePage::Dos437:
      return kDos437;
    case CodePage::Dos850:
      return kDos850;
    case CodePage::Windows1252:
      break;
  }
  return kWindows1252;
}

// (code point, byte) pairs of one page's upper half, sorted by code point.
using ReverseTable = std::array<std::pair<char32_t, unsigned char>, 128>;

// Pairs compare by code point first, so sorting puts the table in the order that the binary search
// in byteOf depends on. The byte has to be stored in the pair because sorting loses the position
// it came from.
ReverseTable makeReverse(const HighHalf& half) {
  ReverseTable reverse{};
  for (std::size_t i = 0; i < half.size(); ++i) {
    reverse[i] = {half[i], static_cast<unsigned char>(0x80 + i)};
  }
  std::sort(reverse.begin(), reverse.end());
  return reverse;
}

// All three tables are built on the first call, whichever page is asked for. Initialization of
// local statics is thread-safe, and later calls only pick a reference.
const ReverseTable& reverseTable(CodePage page) {
  static const ReverseTable r1252 = makeReverse(kWindows1252);
  static const ReverseTable r437 = makeReverse(kDos437);
  static const ReverseTable r850 = makeReverse(kDos850);
  switch (page) {
    case CodePage::Dos437:
      return r437;
    case CodePage::Dos850:
      return r850;
    case CodePage::Windows1252:
      break;
  }
  return r1252;
}

// Three bytes are the longest form needed, since the code points come from the page tables and all
// lie below 0x10000. U+00E9 becomes C3 A9 and U+20AC becomes E2 82 AC. A page with a code point of
// 0x10000 or more would need a four-byte branch.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes one UTF-8 sequence at text[pos], advancing pos; nothing for malformed input
// (overlong forms, surrogates, truncated sequences, values above U+10FFFF).
std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& pos) {
  // The caller must ensure pos < text.size(). On malformed input pos stays where it was, so a
  // caller has to stop rather than loop on the same position.
  const auto lead = static_cast<unsigned char>(text[pos]);
  int extra = 0;
  char32_t cp = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07;
  } else {
    return std::nullopt;
  }
  // The last continuation byte is at pos + extra and must exist before the loop reads it. With a
  // three-byte lead at pos 0, a text of size 2 fails here (2 >= 2) and one of size 3 passes.
  if (pos + extra >= text.size()) return std::nullopt;
  for (int i = 1; i <= extra; ++i) {
    const auto next = static_cast<unsigned char>(text[pos + i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (next & 0x3F);
  }
  // Indexed by the number of continuation bytes: the smallest value that needs that length. C0 80
  // decodes to 0, which is below 0x80, so the overlong form is rejected.
  static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return std::nullopt;
  }
  pos += extra + 1;
  return cp;
}

// The byte of `cp` in the page, if the page holds it.
std::optional<unsigned char> byteOf(char32_t cp, CodePage page) {
  // ASCII has to be answered here, because the reverse tables hold only the upper half and a
  // search for it would find nothing.
  if (cp < 0x80) return static_cast<unsigned char>(cp);
  const ReverseTable& reverse = reverseTable(page);
  const auto it =
      std::lower_bound(reverse.begin(), reverse.end(), cp,
                       [](const auto& entry, char32_t key) { return entry.first < key; });
  // lower_bound gives the first entry not below cp, which may be a different code point or the
  // end, so equality has to be checked before the byte is used.
  if (it == reverse.end() || it->first != cp) return std::nullopt;
  return it->second;
}

// The capital of a small letter outside ASCII that one of the pages holds: Latin-1 letters, the
// Latin Extended-A ones of Windows 1252, and Greek; none for ß, µ or ı.
std::optional<char32_t> upperPartner(char32_t lower) {
  // These capitals are not 0x20 below their small letters. For ÿ (U+00FF) the subtraction would
  // even give U+00DF, which is ß, hence the range below stops at U+00FE.
  constexpr std::pair<char32_t, char32_t> kPairs[] = {
      {0x00FF, 0x0178}, {0x0153, 0x0152}, {0x0161, 0x0160}, {0x017E, 0x017D}};
  // U+00F7 is the division sign; subtracting 0x20 would turn it into the multiplication sign
  // U+00D7.
  if (lower >= 0x00E0 && lower <= 0x00FE && lower != 0x00F7) return lower - 0x20;
  // Final sigma U+03C2 is left out because U+03A2, 0x20 below it, is not an assigned character.
  // The result may still be a capital that the page lacks, which the LetterCase constructor
  // filters out.
  if (lower >= 0x03B1 && lower <= 0x03C9 && lower != 0x03C2) return lower - 0x20;
  for (const auto& [small, capital] : kPairs)
    if (lower == small) return capital;
  return std::nullopt;
}

// The one place that maps marks to pages. It reports an unknown mark as nothing, so that
// codePageOfMark can throw while LetterCase::ofMark falls back to ASCII.
std::optional<CodePage> pageOfMark(std::uint8_t mark) {
  switch (mark) {
    case 0x00:
    case 0x03:
    case 0x57:
      return CodePage::Windows1252;
    case 0x01:
      return CodePage::Dos437;
    case 0x02:
      return CodePage::Dos850;
    default:
      return std::nullopt;
  }
}

}  // namespace

// Use this where text is converted, as there is no fallback page. The message shows the mark in
// hex, at most four characters and a NUL, which fits the buffer.
CodePage codePageOfMark(std::uint8_t mark) {
  if (const std::optional<CodePage> page = pageOfMark(mark)) return *page;
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", mark);
  throw EngineError(ErrorKind::Unsupported, ErrorNumber::Unsupported,
                    std::string("Unsupported code page mark ") + hex);
}

std::string_view codePageName(CodePage page) {
  switch (page) {
    case CodePage::Dos437:
      return "DOS 437";
    case CodePage::Dos850:
      return "DOS 850";
    case CodePage::Windows1252:
      break;
  }
  return "Windows 1252";
}

// All or nothing: one character without a byte in the page discards the whole result, and no
// substitute character is written. An empty text gives an empty string, which differs from
// nothing.
std::optional<std::string> toCodePage(std::string_view utf8, CodePage page) {
  std::string out;
  // Each code point yields exactly one byte and takes at least one in UTF-8, so the output cannot
  // outgrow this reservation.
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::optional<char32_t> cp = nextCodePoint(utf8, pos);
    if (!cp) return std::nullopt;
    if (*cp < 0x80) {
      out += static_cast<char>(*cp);
      continue;
    }
    const std::optional<unsigned char> byte = byteOf(*cp, page);
    if (!byte) return std::nullopt;
    out += static_cast<char>(*byte);
  }
  return out;
}

// Both maps start as the identity, so a byte without a case partner maps to itself. The ASCII
// letters are then linked in both directions.
LetterCase::LetterCase() {
  for (int b = 0; b < 256; ++b) upper_[b] = lower_[b] = static_cast<unsigned char>(b);
  for (int b = 'a'; b <= 'z'; ++b) {
    upper_[b] = static_cast<unsigned char>(b - 'a' + 'A');
    lower_[b - 'a' + 'A'] = static_cast<unsigned char>(b);
  }
}

// Delegating first fills in the identity and ASCII entries, and the loop then adds pairs from the
// upper half. In DOS 437, é is byte 0x82 and É is 0x90, so upper_[0x82] becomes 0x90 and
// lower_[0x90] becomes 0x82.
LetterCase::LetterCase(CodePage page) : LetterCase() {
  const HighHalf& half = highHalf(page);
  for (std::size_t i = 0; i < half.size(); ++i) {
    const std::optional<char32_t> capital = upperPartner(half[i]);
    const std::optional<unsigned char> byte = capital ? byteOf(*capital, page) : std::nullopt;
    // A letter whose capital is not in the page keeps mapping to itself: DOS 437 has à at 0x85 but
    // no À. The 0x80 test keeps the ASCII entries set by the delegated constructor from being
    // overwritten.
    if (!byte || *byte < 0x80) continue;
    upper_[0x80 + i] = *byte;
    lower_[*byte] = static_cast<unsigned char>(0x80 + i);
  }
}

const LetterCase& LetterCase::of(CodePage page) {
  static const LetterCase c1252(CodePage::Windows1252);
  static const LetterCase c437(CodePage::Dos437);
  static const LetterCase c850(CodePage::Dos850);
  switch (page) {
    case CodePage::Dos437:
      return c437;
    case CodePage::Dos850:
      return c850;
    case CodePage::Windows1252:
      break;
  }
  return c1252;
}

// Unlike codePageOfMark this does not throw, so names and keys of a table with an unknown mark can
// still be case-mapped for ASCII letters.
const LetterCase& LetterCase::ofMark(std::uint8_t mark) {
  static const LetterCase asciiOnly;
  const std::optional<CodePage> page = pageOfMark(mark);
  return page ? of(*page) : asciiOnly;
}

// One byte in gives one byte out, so the length is kept. The cast to unsigned char matters where
// char is signed: byte 0xE9 would otherwise be a negative index.
std::string LetterCase::upper(std::string_view bytes) const {
  std::string out(bytes);
  for (char& c : out) c = static_cast<char>(upper_[static_cast<unsigned char>(c)]);
  return out;
}

std::string LetterCase::lower(std::string_view bytes) const {
  std::string out(bytes);
  for (char& c : out) c = static_cast<char>(lower_[static_cast<unsigned char>(c)]);
  return out;
}

std::string toUtf8(std::string_view bytes, CodePage page) {
  const HighHalf& half = highHalf(page);
  std::string out;
  // Only a starting size: a byte from 0x80 up becomes two or three UTF-8 bytes, and the string
  // grows as needed.
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    appendUtf8(out, b < 0x80 ? char32_t{b} : half[b - 0x80]);
  }
  return out;
}

}  // namespace voltrell::engine
