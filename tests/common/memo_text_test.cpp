/*
 * Checks the conversion of memo text between its plain form and a stored form in which quotes and
 * line breaks are written as tokens such as %/Q% and %/C%%/N%. ENCODETEXT also tidies the text, so
 * decoding its result gives the tidied text and not always the typed one. MEMOTRIM is tested alone
 * for breaking long lines at 280 characters, and ENCODETEXT is shown to produce the same number of
 * breaks.
 */
#include "common/memo_text.h"

#include <gtest/gtest.h>

#include "case_name.h"
#include "common/test_support.h"

namespace voltrell::common {
namespace {

struct EncodeCase {
  QString plain;
  QString stored;
};

class EncodeText : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeText, StoresTheEscapedTrimmedText) {
  const EncodeCase& c = GetParam();
  EXPECT_EQ(ENCODETEXT(c.plain), c.stored);
  // Holds only if break tokens already at the end are recognised as the closing break; otherwise
  // each further encoding would add another pair.
  EXPECT_EQ(ENCODETEXT(c.stored), c.stored) << "encoding twice changes nothing";
}

// Text with content ends in exactly one break: "abc" gains one, and blank lines after "abc" shrink
// to one. Breaks at the start stay, and so do the two blanks after the x. A lone line feed or
// carriage return becomes the full pair. Text with nothing but blanks or breaks is stored as
// empty, with no closing break.
INSTANTIATE_TEST_SUITE_P(
    Examples, EncodeText,
    ::testing::Values(
        EncodeCase{QStringLiteral("It's\r\n\"ok\""),
                   QStringLiteral("It%/L%s%/C%%/N%%/Q%ok%/Q%%/C%%/N%")},
        EncodeCase{QStringLiteral("abc"), QStringLiteral("abc%/C%%/N%")},
        EncodeCase{QStringLiteral("abc\r\n\r\n\r\n   "), QStringLiteral("abc%/C%%/N%")},
        EncodeCase{QStringLiteral("\r\n  \r\nx  "),
                   QStringLiteral("%/C%%/N%  %/C%%/N%x  %/C%%/N%")},
        EncodeCase{QStringLiteral("a\nb\rc"), QStringLiteral("a%/C%%/N%b%/C%%/N%c%/C%%/N%")},
        EncodeCase{QString(), QString()}, EncodeCase{QStringLiteral("     "), QString()},
        EncodeCase{QStringLiteral("\r\n\r\n"), QString()}),
    [](const auto& row) { return caseName(row.index, row.param.plain.toStdString()); });

TEST(EncodeText, TypedTokensComeBackAsTheirCharacters) {
  // A token typed by the user is not escaped, so once stored it cannot be told from an encoded
  // character. 50%/Q% off passes through unchanged and decodes with a real quote mark in place of
  // the token.
  EXPECT_EQ(ENCODETEXT(u"50%/Q% off"), QStringLiteral("50%/Q% off%/C%%/N%"));
  EXPECT_EQ(UNCODETEXT(ENCODETEXT(u"50%/Q% off")), QStringLiteral("50\" off\r\n"));
}

struct DecodeCase {
  QString stored;
  QString plain;
};

class UncodeText : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(UncodeText, GivesThePlainText) {
  EXPECT_EQ(UNCODETEXT(GetParam().stored), GetParam().plain);
}

// Token letters are read in either case. A token counts only when complete: %/Cx%/c lacks the
// closing percent signs, and 100% /C% has a blank after the first one, so both come back
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Examples, UncodeText,
    ::testing::Values(DecodeCase{QStringLiteral("a%/c%%/n%b"), QStringLiteral("a\r\nb")},
                      DecodeCase{QStringLiteral("%/L%%/l%%/Q%%/q%"), QStringLiteral("''\"\"")},
                      DecodeCase{QStringLiteral("%/C%%/n%"), QStringLiteral("\r\n")},
                      DecodeCase{QStringLiteral("%/Cx%/c"), QStringLiteral("%/Cx%/c")},
                      DecodeCase{QStringLiteral("100% /C%"), QStringLiteral("100% /C%")}),
    [](const auto& row) { return caseName(row.index, row.param.stored.toStdString()); });

TEST(MemoTrim, BreaksA600CharacterLineIntoLinesOfAtMost280) {
  QString words;
  while (words.size() < 600) words += QStringLiteral("word ");
  // At five characters a word, 120 words make exactly 600, so the text ends with a blank. That
  // blank must survive too, as the lines are compared with the whole text below.
  words.truncate(600);
  const QString trimmed = MEMOTRIM(words);
  const QStringList lines = trimmed.split(QStringLiteral("\r\n"));
  // Fatal on purpose, since the checks below index the first three lines.
  ASSERT_EQ(lines.size(), 4) << "three lines and the empty rest after the last break";
  EXPECT_TRUE(lines.last().isEmpty());
  for (int i = 0; i < 3; ++i) EXPECT_LE(lines[i].size(), kMemoLineWidth) << i;
  EXPECT_EQ(lines[0] + lines[1] + lines[2], words) << "only breaks are added";
  EXPECT_TRUE(lines[0].endsWith(u' ') && !lines[0].endsWith(QStringLiteral("  ")))
      << "broken after a blank, inside no word";
  // One token pair for each of the three lines, so encoding breaks the text in the same number of
  // places as MEMOTRIM.
  EXPECT_EQ(ENCODETEXT(words).count(QStringLiteral("%/C%%/N%")), 3);
}

// With no blank to break after, the cut falls at the width itself: 600 characters become 280, 280
// and 40.
TEST(MemoTrim, CutsAWordLongerThanTheLine) {
  const QString word(600, u'x');
  EXPECT_EQ(MEMOTRIM(word), QString(280, u'x') + QStringLiteral("\r\n") + QString(280, u'x') +
                                QStringLiteral("\r\n") + QString(40, u'x') +
                                QStringLiteral("\r\n"));
}

TEST(MemoTrim, ALineOfExactly280StaysWhole) {
  const QString line(280, u'y');
  EXPECT_EQ(MEMOTRIM(line), line + QStringLiteral("\r\n"));
}

// A line one short of the width, of the width and one over, with and without blanks, and a
// line after it: only the line over the width is broken (after its last blank that fits),
// and the next line follows with no empty line before it.
struct WidthCase {
  const char* name;
  QString line;
  QStringList lines;  // the memo lines it becomes
  // Google Test finds this by argument-dependent lookup and prints the short case name in failures
  // instead of the contents of the long strings.
  friend void PrintTo(const WidthCase& c, std::ostream* out) { *out << c.name; }
};

QString withBlank(int length) {  // a blank ten characters before the end
  return QString(length - 10, u'a') + u' ' + QString(9, u'b');
}

class MemoTrimWidth : public ::testing::TestWithParam<WidthCase> {};

TEST_P(MemoTrimWidth, BreaksOnlyALineOverTheWidth) {
  const WidthCase& c = GetParam();
  QString expected;
  // Each expected line closes with a single break, so an empty line slipped in before "next" makes
  // the comparison fail.
  for (const QString& line : c.lines) expected += line + QStringLiteral("\r\n");
  EXPECT_EQ(MEMOTRIM(c.line + QStringLiteral("\r\nnext")), expected + QStringLiteral("next\r\n"));
}

// Traced for withBlank(281): 271 letters, a blank and 9 letters. The blank is character 272 and
// fits, so the first line keeps it and has 272 characters, and the 9 letters after it form the
// second. Without a blank, 281 characters split into 280 and 1.
INSTANTIATE_TEST_SUITE_P(
    Lengths, MemoTrimWidth,
    ::testing::Values(
        WidthCase{"OneShortNoBlank", QString(279, u'a'), {QString(279, u'a')}},
        WidthCase{"WidthNoBlank", QString(280, u'a'), {QString(280, u'a')}},
        WidthCase{"OneOverNoBlank", QString(281, u'a'), {QString(280, u'a'), QStringLiteral("a")}},
        WidthCase{"OneShortWithBlank", withBlank(279), {withBlank(279)}},
        WidthCase{"WidthWithBlank", withBlank(280), {withBlank(280)}},
        WidthCase{
            "OneOverWithBlank", withBlank(281), {QString(271, u'a') + u' ', QString(9, u'b')}}),
    [](const ::testing::TestParamInfo<WidthCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace voltrell::common
