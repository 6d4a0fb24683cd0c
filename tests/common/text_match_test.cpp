/*
 * Checks two text functions against tables of examples: one looks for a target at the start, at
 * the end or anywhere in a value, the other replaces the characters that do not suit a folder
 * name. A table row runs through a parameterised test, which turns its Latin-1 texts into QString
 * and compares the result with the one the row expects. The row's index and texts also go to
 * caseName, which gives the test its name.
 */
#include "common/text_match.h"

#include <gtest/gtest.h>

#include "case_name.h"
#include "common/test_support.h"

namespace voltrell::common {
namespace {

struct WorksOutCase {
  int option;
  const char* target;
  const char* value;
  bool matches;
};

class WorksOut : public ::testing::TestWithParam<WorksOutCase> {};

TEST_P(WorksOut, MatchesUnderTheOption) {
  const WorksOutCase c = GetParam();
  EXPECT_EQ(WORKS_OUT(c.option, QString::fromLatin1(c.target), QString::fromLatin1(c.value)),
            c.matches)
      << c.option << " '" << c.target << "' in '" << c.value << "'";
}

// The rows pin down that letter case does not matter and that an empty target matches. Blanks
// after the value are passed over at its end, so "FUSE" ends "BLOWN FUSE      ", but blanks before
// it count, so "FU" does not start " FUSE". Option 0 finds "use" inside "FUSE", just as kContains
// does.
INSTANTIATE_TEST_SUITE_P(
    Examples, WorksOut,
    ::testing::Values(
        WorksOutCase{kStarts, "", "anything", true}, WorksOutCase{kEnds, "", "", true},
        WorksOutCase{kContains, "", "x", true}, WorksOutCase{kStarts, "FU", "FUSE BLOWN", true},
        WorksOutCase{kStarts, "FU", "BLOWN FUSE", false}, WorksOutCase{kStarts, "fu", "Fuse", true},
        WorksOutCase{kStarts, "FU", " FUSE", false}, WorksOutCase{kStarts, "FUSES", "FUSE", false},
        WorksOutCase{kEnds, "FUSE", "BLOWN FUSE      ", true},
        WorksOutCase{kEnds, "fuse", "Blown Fuse", true},
        WorksOutCase{kEnds, "FUSE", "FUSE BLOWN", false},
        WorksOutCase{kEnds, "A FUSE", "FUSE  ", false},
        WorksOutCase{kContains, "use", "FUSE", true},
        WorksOutCase{kContains, "OWN F", "BLOWN FUSE", true},
        WorksOutCase{kContains, "CABLE", "BLOWN FUSE", false}, WorksOutCase{0, "use", "FUSE", true},
        WorksOutCase{7, "X", "FUSE", false}),
    [](const auto& row) {
      // Options other than kStarts and kEnds are named "contains", 0 and 7 included.
      return caseName(row.index, std::string(row.param.option == kStarts ? "starts"
                                             : row.param.option == kEnds ? "ends"
                                                                         : "contains") +
                                     " " + row.param.target + " in " + row.param.value);
    });

struct DosFileCase {
  const char* text;
  char replacement;
  const char* expected;
};

class DosFile : public ::testing::TestWithParam<DosFileCase> {};

TEST_P(DosFile, ReplacesCharactersUnfitForAFolderName) {
  const DosFileCase c = GetParam();
  EXPECT_EQ(DOS_FILE(QString::fromLatin1(c.text), QLatin1Char(c.replacement)),
            QString::fromLatin1(c.expected));
}

// A result that would hold nothing but replacement characters comes back as that many blanks: ".."
// would be "__" and so gives two blanks, as does a text that was "__" from the start.
INSTANTIATE_TEST_SUITE_P(
    Examples, DosFile,
    ::testing::Values(DosFileCase{"Site 1.A", '_', "Site_1_A"}, DosFileCase{"..", '_', "  "},
                      DosFileCase{"a,b\\c/d|e>f<g", '_', "a_b_c_d_e_f_g"},
                      DosFileCase{"Site 1", '-', "Site-1"}, DosFileCase{" / ", '-', "   "},
                      DosFileCase{"__", '_', "  "}, DosFileCase{"Site1", '_', "Site1"},
                      DosFileCase{"", '_', ""}),
    [](const auto& row) { return caseName(row.index, row.param.text); });

TEST(DosFile, ReplacesWithAnUnderscoreWhenNoCharacterIsGiven) {
  EXPECT_EQ(DOS_FILE(u"a b"), QStringLiteral("a_b"));
}

}  // namespace
}  // namespace voltrell::common
