/*
 * Checks how the words of a command line become a document location or a list of fixed days, and
 * how that result changes a RunState. A table of examples goes through parseCommandLine, and
 * further tests cover the limit on words and applyCommandLine. The first word decides: -P or -p
 * gives a location, -I or -i gives days, and other words give neither. The words after the first
 * can only extend its value.
 */
#include "shell/state/command_line.h"

#include <gtest/gtest.h>

#include "case_name.h"
#include "common/run_state.h"
#include "common/test_support.h"

namespace voltrell::shell {
namespace {

using common::defaultNonWorkingDays;
using common::RunState;

struct CommandLineCase {
  QStringList words;
  // In both expectations nullopt means the switch was not given, while an empty string means it
  // was given without a value.
  std::optional<QString> doclocation;
  std::optional<QString> fixdays;
};

class CommandLineWords : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineWords, GiveTheDocumentLocationOrTheFixedDays) {
  const CommandLineCase& c = GetParam();
  const CommandLine parsed = parseCommandLine(c.words);
  EXPECT_EQ(parsed.doclocation, c.doclocation) << c.words.join(u'|').toStdString();
  EXPECT_EQ(parsed.fixdays, c.fixdays) << c.words.join(u'|').toStdString();
}

// The trailing blanks belong to the value, because the comparisons below are exact.
const QString kUkStandard = QStringLiteral("SAT,SUN,                ");

// Words are joined with a blank before the value is taken: -P/srv/Shared and Data/Registers give
// "/srv/Shared Data/Registers/". Single quotes are dropped, and the closing slash is added only
// where it is missing, so a bare -P gives "/". UKSTD matches in capitals and as a beginning, so
// -iUKSTDX gives the standard days but -iukstd gives "ukstd" as typed.
INSTANTIATE_TEST_SUITE_P(
    Examples, CommandLineWords,
    ::testing::Values(
        CommandLineCase{{QStringLiteral("-P/srv/Shared"), QStringLiteral("Data/Registers")},
                        QStringLiteral("/srv/Shared Data/Registers/"),
                        std::nullopt},
        CommandLineCase{
            {QStringLiteral("-P'/srv/Regs'")}, QStringLiteral("/srv/Regs/"), std::nullopt},
        CommandLineCase{
            {QStringLiteral("-p/srv/regs/")}, QStringLiteral("/srv/regs/"), std::nullopt},
        CommandLineCase{{QStringLiteral("-P")}, QStringLiteral("/"), std::nullopt},
        CommandLineCase{{QStringLiteral("-P''")}, QStringLiteral("/"), std::nullopt},
        CommandLineCase{{QStringLiteral("-P"), QStringLiteral("/srv/regs")},
                        QStringLiteral("/srv/regs/"),
                        std::nullopt},
        CommandLineCase{{QStringLiteral("-P'/srv/My"), QStringLiteral("Regs'")},
                        QStringLiteral("/srv/My Regs/"),
                        std::nullopt},
        CommandLineCase{{QStringLiteral("-IUKSTD")}, std::nullopt, kUkStandard},
        CommandLineCase{{QStringLiteral("-iUKSTDX")}, std::nullopt, kUkStandard},
        CommandLineCase{
            {QStringLiteral("-ISAT,SUN,MON,")}, std::nullopt, QStringLiteral("SAT,SUN,MON,")},
        CommandLineCase{{QStringLiteral("-iukstd")}, std::nullopt, QStringLiteral("ukstd")},
        CommandLineCase{{QStringLiteral("-I"), QStringLiteral("UKSTD")}, std::nullopt, kUkStandard},
        CommandLineCase{{QStringLiteral("-I")}, std::nullopt, QString()},
        CommandLineCase{
            {QStringLiteral("-IUKSTD"), QStringLiteral("-P/srv")}, std::nullopt, kUkStandard},
        CommandLineCase{
            {QStringLiteral("x"), QStringLiteral("-P/srv")}, std::nullopt, std::nullopt},
        CommandLineCase{{QStringLiteral("/srv/regs")}, std::nullopt, std::nullopt},
        CommandLineCase{{}, std::nullopt, std::nullopt}),
    [](const auto& row) { return caseName(row.index, row.param.words.join(u' ').toStdString()); });

// The list holds ten words, -P/a and the numbers 2 to 10. The tenth is dropped, so the location
// ends with 9 and its slash.
TEST(CommandLineWords, OnlyTheFirstNineWordsCount) {
  QStringList words{QStringLiteral("-P/a")};
  for (int i = 2; i <= 10; ++i) words.append(QString::number(i));
  EXPECT_EQ(parseCommandLine(words).doclocation, QStringLiteral("/a 2 3 4 5 6 7 8 9/"));
}

TEST(ApplyCommandLine, SetsTheDocumentLocationOrTheDaysInForce) {
  RunState state;
  state.doclocation = QStringLiteral("/w/WorkStation/");
  state.inhibitdays = defaultNonWorkingDays();

  // Each case changes its own copy, so all three start from the same location and days.
  RunState located = state;
  applyCommandLine(parseCommandLine({QStringLiteral("-P/srv/docs")}), located);
  EXPECT_EQ(located.doclocation, QStringLiteral("/srv/docs/"));
  EXPECT_FALSE(located.docdefault);
  EXPECT_EQ(located.inhibitdays, defaultNonWorkingDays());

  RunState fixed = state;
  // Fixed days are stored twice, as the fixed list and as the days in force. The location and its
  // default flag stay as they were.
  applyCommandLine(parseCommandLine({QStringLiteral("-IUKSTD")}), fixed);
  EXPECT_EQ(fixed.fixdays, kUkStandard);
  EXPECT_EQ(fixed.inhibitdays, kUkStandard);
  EXPECT_TRUE(fixed.docdefault);
  EXPECT_EQ(fixed.doclocation, QStringLiteral("/w/WorkStation/"));

  RunState empty = state;
  // A bare -I parses to a list that is present but empty. It must not replace the days in force,
  // or no day would count as non-working.
  applyCommandLine(parseCommandLine({QStringLiteral("-I")}), empty);
  EXPECT_EQ(empty.inhibitdays, defaultNonWorkingDays());
}

}  // namespace
}  // namespace voltrell::shell
