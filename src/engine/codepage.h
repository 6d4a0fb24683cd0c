#pragma once
// Conversions between UTF-8 and the code pages a table's text may be stored in. Bytes
// 0x00-0x7F are ASCII in every page; the five bytes Windows 1252 leaves undefined map to
// the C1 controls of the same number, so every byte of every page survives a round trip.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace voltrell::engine {

enum class CodePage { Windows1252, Dos437, Dos850 };

// Code page of a table's header mark: 0x03, 0x57 and 0x00 (no mark) are 1252, 0x01 is
// 437, 0x02 is 850. Any other mark throws EngineError Unsupported naming the mark, since
// reading it as 1252 would show and store wrong characters.
CodePage codePageOfMark(std::uint8_t mark);
std::string_view codePageName(CodePage page);  // e.g. "Windows 1252"

// The text in that code page, or nothing when it holds a character the page cannot hold
// or is not valid UTF-8.
std::optional<std::string> toCodePage(std::string_view utf8, CodePage page);
std::string toUtf8(std::string_view bytes, CodePage page);

// Letter case within one code page: ASCII a-z and A-Z, and each other letter whose other case
// the page holds as well (é and É, š and Š in Windows 1252). Other bytes stay as they are.
class LetterCase {
 public:
  static const LetterCase& of(CodePage page);
  // The case of a table's code page mark; a mark of no known page maps ASCII letters only.
  static const LetterCase& ofMark(std::uint8_t mark);
  std::string upper(std::string_view bytes) const;
  std::string lower(std::string_view bytes) const;

 private:
  LetterCase();  // ASCII letters only
  explicit LetterCase(CodePage page);
  std::array<unsigned char, 256> upper_{};
  std::array<unsigned char, 256> lower_{};
};

}  // namespace voltrell::engine
