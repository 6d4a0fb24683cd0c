// The rules for typed data paths and abbreviations.
#include "projects/databases/entry_rules.h"

#include <gtest/gtest.h>

#include "case_name.h"
#include "common/test_support.h"

namespace voltrell::projects {
namespace {

struct TextCase {
  const char* typed;
  const char* expected;
};

TEST(FloppyPath, OnlyDrivesAAndBAreRefused) {
  // Leading blanks are skipped and either case counts, but the drive letter must come first and
  // stand alone before the colon: /a:/ begins with a slash and AB: has two letters.
  const struct {
    const char* path;
    bool floppy;
  } cases[] = {{"A:\\REGS\\", true}, {"b:/regs/", true}, {"  A:", true}, {"C:/regs/", false},
               {"/a:/regs/", false}, {"AB:/", false},    {"", false}};
  for (const auto& c : cases)
    EXPECT_EQ(isFloppyPath(QString::fromLatin1(c.path)), c.floppy) << c.path;
}

class AbbreviationPath : public ::testing::TestWithParam<TextCase> {};

TEST_P(AbbreviationPath, IsTheBaseFolderWithTheCleanedAbbreviation) {
  EXPECT_EQ(pathForAbbreviation(QStringLiteral("/home/ann/VoltrellData/"),
                                QString::fromLatin1(GetParam().typed)),
            QString::fromLatin1(GetParam().expected));
}

// Trailing blanks go before the replacing, or SITE1 would gain underscores. In X/Y|Z<>, each of
// the five signs becomes one underscore, giving X_Y_Z___. Text of dots alone gives the bare base
// folder, neither underscores nor a step upwards. appendNewEntry reports a path equal to the base
// folder as a missing abbreviation.
INSTANTIATE_TEST_SUITE_P(Abbreviations, AbbreviationPath,
                         ::testing::Values(TextCase{"A.B C", "/home/ann/VoltrellData/A_B_C/"},
                                           TextCase{"SITE1", "/home/ann/VoltrellData/SITE1/"},
                                           TextCase{"SITE1     ", "/home/ann/VoltrellData/SITE1/"},
                                           TextCase{"X/Y|Z<>,", "/home/ann/VoltrellData/X_Y_Z___/"},
                                           TextCase{"..", "/home/ann/VoltrellData/"},
                                           TextCase{"....", "/home/ann/VoltrellData/"},
                                           TextCase{"", "/home/ann/VoltrellData/"}),
                         [](const auto& row) { return caseName(row.index, row.param.typed); });

}  // namespace
}  // namespace voltrell::projects
