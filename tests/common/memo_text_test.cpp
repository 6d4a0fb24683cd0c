#include "common/memo_text.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(ENCODETEXT(c.stored), c.stored) << "encoding twice changes nothing";
}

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
        EncodeCase{QStringLiteral("\r\n\r\n"), QString()}));

TEST(EncodeText, TypedTokensComeBackAsTheirCharacters) {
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

INSTANTIATE_TEST_SUITE_P(
    Examples, UncodeText,
    ::testing::Values(DecodeCase{QStringLiteral("a%/c%%/n%b"), QStringLiteral("a\r\nb")},
                      DecodeCase{QStringLiteral("%/L%%/l%%/Q%%/q%"), QStringLiteral("''\"\"")},
                      DecodeCase{QStringLiteral("%/C%%/n%"), QStringLiteral("\r\n")},
                      DecodeCase{QStringLiteral("%/Cx%/c"), QStringLiteral("%/Cx%/c")},
                      DecodeCase{QStringLiteral("100% /C%"), QStringLiteral("100% /C%")}));

TEST(MemoTrim, BreaksA600CharacterLineIntoLinesOfAtMost280) {
  QString words;
  while (words.size() < 600) words += QStringLiteral("word ");
  words.truncate(600);
  const QString trimmed = MEMOTRIM(words);
  const QStringList lines = trimmed.split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), 4) << "three lines and the empty rest after the last break";
  EXPECT_TRUE(lines.last().isEmpty());
  for (int i = 0; i < 3; ++i) EXPECT_LE(lines[i].size(), kMemoLineWidth) << i;
  EXPECT_EQ(lines[0] + lines[1] + lines[2], words) << "only breaks are added";
  EXPECT_TRUE(lines[0].endsWith(u' ') && !lines[0].endsWith(QStringLiteral("  ")))
      << "broken after a blank, inside no word";
  EXPECT_EQ(ENCODETEXT(words).count(QStringLiteral("%/C%%/N%")), 3);
}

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

}  // namespace
}  // namespace voltrell::common
