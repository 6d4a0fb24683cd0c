// The project number: its cleaning when the number box is left, and the number proposed
// from the name of the data folder.
#include "projects/project/project_number.h"

#include <gtest/gtest.h>

#include "case_name.h"

using voltrell::projects::cleanProjectNumber;
using voltrell::projects::proposedProjectNumber;

namespace {

// Feeds tables of inputs to cleanProjectNumber and proposedProjectNumber and compares the text
// they return. Both suites share this pair of input and expected output, and neither needs a
// database or a run state. The cleaned number is always ten characters here, whereas the proposed
// one is the bare folder name.
struct Case {
  const char* input;
  const char* expected;
};

class CleanProjectNumber : public testing::TestWithParam<Case> {};

TEST_P(CleanProjectNumber, GivesTenCharactersWithoutUnfitOnes) {
  // Compared as std::string, so the padding blanks count.
  EXPECT_EQ(cleanProjectNumber(QString::fromUtf8(GetParam().input)).toStdString(),
            GetParam().expected);
}

// Trailing blanks are dropped before the replacement and leading ones are not: "AB   " gives AB
// and eight blanks, but "  AB" gives __AB. Longer input is cut to ten characters. Hyphen,
// underscore and comma stay, and a number that is already clean comes back unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, CleanProjectNumber,
                         testing::Values(Case{"A B/C+D.E", "A_B_C_D_E "},
                                         Case{"SITE1", "SITE1     "}, Case{"A&B\\C", "A_B_C     "},
                                         Case{"AB   ", "AB        "}, Case{"  AB", "__AB      "},
                                         Case{"ABCDEFGHIJKL", "ABCDEFGHIJ"},
                                         Case{"A.B.C.D.E.F.", "A_B_C_D_E_"}, Case{"", "          "},
                                         Case{"     ", "          "}, Case{"X-1_2,3", "X-1_2,3   "},
                                         Case{"A_B_C_D_E ", "A_B_C_D_E "}),
                         [](const auto& row) {
                           // The inputs hold blanks and punctuation and may be empty, none of
                           // which a test name may contain, so the name is built from the index as
                           // well.
                           return voltrell::caseName(row.index, row.param.input);
                         });

class ProposedProjectNumber : public testing::TestWithParam<Case> {};

TEST_P(ProposedProjectNumber, IsTheFolderName) {
  EXPECT_EQ(proposedProjectNumber(QString::fromUtf8(GetParam().input)).toStdString(),
            GetParam().expected);
}

// The last folder counts with or without a closing slash. The name is neither cleaned nor cut: its
// blanks stay, and A LONG FOLDER NAME keeps all 18 characters.
INSTANTIATE_TEST_SUITE_P(Cases, ProposedProjectNumber,
                         testing::Values(Case{"/data/SITE1/", "SITE1"}, Case{"/SITE1/", "SITE1"},
                                         Case{"/home/me/Regs/site one/", "site one"},
                                         Case{"/data/SITE1", "SITE1"},
                                         Case{"/data/A LONG FOLDER NAME/", "A LONG FOLDER NAME"}),
                         [](const auto& row) {
                           return voltrell::caseName(row.index, row.param.input);
                         });

}  // namespace
