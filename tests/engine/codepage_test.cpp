/*
 * Checks conversion between UTF-8 and the single-byte pages 1252, 437 and 850, the choice of a
 * page from a mark byte, and the letter case mapping of each page. Most tests are parameterized: a
 * fixture takes rows from a table, and a small lambda turns each row into its test name. A pass
 * over all 256 bytes proves that a page is reversible, and sample rows then pin single characters,
 * since a reversible table could still hold the wrong ones. toUtf8 gives plain text, while
 * toCodePage gives an optional that is empty when the text has no form in the page.
 */
#include "engine/codepage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "case_name.h"
#include "engine/error.h"
#include "support/test_support.h"

namespace voltrell::engine {
namespace {

class EveryByte : public ::testing::TestWithParam<CodePage> {};

TEST_P(EveryByte, RoundTripsThroughUtf8AndDecodesToDistinctCharacters) {
  std::set<std::string> decoded;
  std::string all;
  // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would not
  // end.
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::string utf8 = toUtf8(byte, GetParam());
    // The set drops equal strings, so a final size of 256 means no two bytes share a character,
    // undefined bytes included.
    decoded.insert(utf8);
    EXPECT_EQ(toCodePage(utf8, GetParam()), byte) << "byte " << b;
    all += byte;
  }
  EXPECT_EQ(decoded.size(), 256u);
  // The joined string begins with a zero byte, so both conversions must go by length and not stop
  // at a terminator.
  EXPECT_EQ(toCodePage(toUtf8(all, GetParam()), GetParam()), all);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, EveryByte, ::testing::Values(CodePage::Windows1252, CodePage::Dos437, CodePage::Dos850),
    [](const auto& row) { return caseName(row.index, codePageName(row.param)); });

struct Known {
  CodePage page;
  // Holds one byte in most rows, but the last has a whole text of 7 bytes that becomes 8 in UTF-8.
  std::string byte;
  std::string utf8;
};

class KnownCharacters : public ::testing::TestWithParam<Known> {};

TEST_P(KnownCharacters, MapBothWays) {
  EXPECT_EQ(toUtf8(GetParam().byte, GetParam().page), GetParam().utf8);
  EXPECT_EQ(toCodePage(GetParam().utf8, GetParam().page), GetParam().byte);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, KnownCharacters,
    ::testing::Values(Known{CodePage::Windows1252, "\x80", "\u20AC"},  // euro sign
                      Known{CodePage::Windows1252, "\xE9", "\u00E9"},  // e acute
                      Known{CodePage::Windows1252, "\x9F", "\u0178"},  // Y diaeresis
                      Known{CodePage::Windows1252, "\x81", "\u0081"},  // undefined byte
                      Known{CodePage::Dos437, "\x82", "\u00E9"},
                      Known{CodePage::Dos437, "\xC9", "\u2554"},  // box corner
                      Known{CodePage::Dos437, "\xE1", "\u00DF"},
                      Known{CodePage::Dos850, "\x9B", "\u00F8"},  // differs from 437
                      Known{CodePage::Dos850, "\xD5", "\u0131"},
                      Known{CodePage::Windows1252, "Caf\xE9 A1", "Caf\u00E9 A1"}),
    [](const auto& row) {
      // Test names may hold only letters, digits and underscores, so the raw bytes are shown in
      // hex.
      return caseName(row.index, std::string(codePageName(row.param.page)) + " " +
                                     testing::hex(row.param.byte));
    });

struct Refusal {
  CodePage page;
  std::string utf8;
};

class Refusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refusals, GiveNothing) {
  // Refusal covers the whole text: "ab" would fit the page, yet the letter after it leaves no
  // partial result.
  EXPECT_EQ(toCodePage(GetParam().utf8, GetParam().page), std::nullopt);
}

// The first five rows are valid UTF-8 whose character the page lacks; the others are malformed. C0
// A9 would decode to 0x29, which needs one byte only, and F4 90 80 80 to 0x110000, one past the
// last code point.
INSTANTIATE_TEST_SUITE_P(
    Inputs, Refusals,
    ::testing::Values(Refusal{CodePage::Windows1252, "ab\u0141"},      // Polish L stroke
                      Refusal{CodePage::Windows1252, "\u2554"},        // box drawing
                      Refusal{CodePage::Dos437, "\u20AC"},             // euro not in 437
                      Refusal{CodePage::Dos850, "\u2552"},             // in 437 only
                      Refusal{CodePage::Windows1252, "\U0001F600"},    // outside the BMP
                      Refusal{CodePage::Windows1252, "\xC3"},          // truncated sequence
                      Refusal{CodePage::Windows1252, "\xE9t\xE9"},     // 1252 bytes, not UTF-8
                      Refusal{CodePage::Windows1252, "\xC0\xA9"},      // overlong form
                      Refusal{CodePage::Windows1252, "\xED\xA0\x80"},  // surrogate
                      Refusal{CodePage::Windows1252, "\xF4\x90\x80\x80"}),
    [](const auto& row) {
      return caseName(row.index, codePageName(row.param.page));
    });  // above U+10FFFF

TEST(CodePageOfMark, KnownMarksAndAClearRefusalOfOthers) {
  EXPECT_EQ(codePageOfMark(0x00), CodePage::Windows1252);
  EXPECT_EQ(codePageOfMark(0x03), CodePage::Windows1252);
  EXPECT_EQ(codePageOfMark(0x57), CodePage::Windows1252);
  EXPECT_EQ(codePageOfMark(0x01), CodePage::Dos437);
  EXPECT_EQ(codePageOfMark(0x02), CodePage::Dos850);
  for (const std::uint8_t mark : {0x04, 0x64, 0xC8}) {
    try {
      codePageOfMark(mark);
      // ADD_FAILURE lets the loop go on to the remaining marks, where FAIL would leave the test.
      // The int keeps the mark from printing as a character.
      ADD_FAILURE() << "mark " << int{mark} << " accepted";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::Unsupported);
      EXPECT_NE(e.message().find("0x"), std::string::npos) << e.message();
    }
  }
}

// Each row: small letters and their capitals in one page (both directions), and bytes that no
// case mapping changes there.
struct CaseRow {
  std::string name;
  std::uint8_t mark;
  // Pairs with capital by position, so both strings need the same length: in the 1252 row 0xFF
  // stands opposite 0x9F.
  std::string small;
  std::string capital;
  std::string unchanged;
};

class LetterCaseOfPage : public ::testing::TestWithParam<CaseRow> {};

TEST_P(LetterCaseOfPage, MapsEachLetterWhoseOtherCaseThePageHolds) {
  // Unlike codePageOfMark, this accepts an unknown mark: the 0xC8 row still maps a to A but leaves
  // bytes from 0x80 up alone.
  const LetterCase& letters = LetterCase::ofMark(GetParam().mark);
  EXPECT_EQ(letters.upper(GetParam().small), GetParam().capital);
  EXPECT_EQ(letters.lower(GetParam().capital), GetParam().small);
  // Letters already in the wanted case must stay; a mapping that merely swapped case would pass
  // the two checks above and fail here.
  EXPECT_EQ(letters.upper(GetParam().capital), GetParam().capital);
  EXPECT_EQ(letters.lower(GetParam().small), GetParam().small);
  EXPECT_EQ(letters.upper(GetParam().unchanged), GetParam().unchanged);
  EXPECT_EQ(letters.lower(GetParam().unchanged), GetParam().unchanged);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, LetterCaseOfPage,
    ::testing::Values(
        // à-þ and their capitals, then ÿ š œ ž; ß µ ÷ × ª º and symbols have no partner.
        CaseRow{"Windows1252", 0x03,
                "az\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF"
                "\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF8\xF9\xFA\xFB\xFC\xFD\xFE\xFF\x9A\x9C\x9E",
                "AZ\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF"
                "\xD0\xD1\xD2\xD3\xD4\xD5\xD6\xD8\xD9\xDA\xDB\xDC\xDD\xDE\x9F\x8A\x8C\x8E",
                "09 @[`{\xDF\xB5\xF7\xD7\xAA\xBA\x80\x81\xA0"},
        CaseRow{"NoMarkIs1252", 0x00, "caf\xE9", "CAF\xC9", ""},
        // é ä å æ ç ñ ö ü σ; â, ß, µ, α and π have no capital in 437.
        CaseRow{"Dos437", 0x01, "\x82\x84\x86\x91\x87\xA4\x94\x81\xE5",
                "\x90\x8E\x8F\x92\x80\xA5\x99\x9A\xE4", "\x83\xE1\xE6\xE0\xE3\xC9"},
        // â à ã ð ø þ; dotless ı and ÿ have no capital in 850.
        CaseRow{"Dos850", 0x02, "\x83\x85\xC6\xD0\x9B\xE7", "\xB6\xB7\xC7\xD1\x9D\xE8",
                "\xD5\x98\xE1"},
        CaseRow{"UnknownMarkMapsAsciiOnly", 0xC8, "ab", "AB", "\xE9\xC9\x9A"}),
    [](const ::testing::TestParamInfo<CaseRow>& row) { return row.param.name; });

}  // namespace
}  // namespace voltrell::engine
