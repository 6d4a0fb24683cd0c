// The folder a renumbered project's data folder is offered to move to: every occurrence of the
// old number replaced, and no move when the old number is not in the path (letter case as
// held) or the new one already is (in any letter case).
#include "projects/project/project_renumbering.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using voltrell::projects::proposedDataLocation;

namespace {

struct Case {
  const char* datalocation;
  const char* oldNumber;
  const char* newNumber;
  std::optional<std::string> proposed;
};

TEST(ProposedDataLocation, ReplacesEveryOccurrenceOrOffersNothing) {
  const Case cases[] = {
      {"/data/SITE1/", "SITE1     ", "SITE2     ", "/data/SITE2/"},
      {"/APPS/A/", "A         ", "B         ", "/BPPS/B/"},
      {"/data/SITE1/SITE1/", "SITE1", "SITE2", "/data/SITE2/SITE2/"},
      {"/data/other/", "SITE1     ", "SITE2     ", std::nullopt},
      {"/data/site1/", "SITE1     ", "SITE2     ", std::nullopt},  // case as held
      {"/SITE2/SITE1/", "SITE1     ", "SITE2     ", std::nullopt},
      {"/site2/SITE1/", "SITE1     ", "SITE2     ", std::nullopt},  // upper-cased path
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.datalocation);
    const std::optional<QString> proposed = proposedDataLocation(
        QString::fromLatin1(each.datalocation), QString::fromLatin1(each.oldNumber),
        QString::fromLatin1(each.newNumber));
    ASSERT_EQ(proposed.has_value(), each.proposed.has_value());
    if (proposed) {
      EXPECT_EQ(proposed->toStdString(), *each.proposed);
    }
  }
}

}  // namespace
