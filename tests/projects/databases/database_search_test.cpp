// The find window's walk through the list: from the first or the current entry, stepping
// past a current entry that matches, and putting the current entry back when nothing does.
#include "projects/databases/database_search.h"

#include <gtest/gtest.h>

#include "common/test_support.h"
#include "projects/databases/list_test_support.h"

namespace voltrell::projects {
namespace {

// One search: option 1 matches the start of a description, 2 its end and 3 any part of it. With no
// match expected, `current` serves as the expected end position as well.
struct SearchCase {
  const char* name;
  int option;
  const char* text;
  SearchStart start;
  const char* current;  // "" : no entry current
  const char* found;    // nullptr: no match, `current` stays current
};

// Appended out of order on purpose. The walk sees ALPHA SITE, BETA SITE, GAMMA, SITE ZETA, and the
// expected results below follow that order.
class ListSearch : public ::testing::TestWithParam<SearchCase> {
 protected:
  testing::TempFolder temp_;
  std::unique_ptr<DatabaseList> list_ = testing::openList(
      temp_.path(),
      {{"GAMMA", "/g/"}, {"BETA SITE", "/b/"}, {"SITE ZETA", "/z/"}, {"ALPHA SITE", "/a/"}});
};

TEST_P(ListSearch, FindsTheNextMatchInDescriptionOrder) {
  const SearchCase c = GetParam();
  if (*c.current != '\0') {
    ASSERT_TRUE(list_->seekDescription(QString::fromLatin1(c.current)));
  } else {
    // Record 0 means no entry is current, and a search from the current entry then begins at the
    // first.
    list_->goTo(0);
  }
  const bool found = searchList(*list_, c.option, QString::fromLatin1(c.text), c.start);
  EXPECT_EQ(found, c.found != nullptr);
  EXPECT_EQ(list_->desc(), QString::fromLatin1(c.found ? c.found : c.current));
}

// Ends from ALPHA SITE steps past that entry, since it matches itself, and stops at BETA SITE.
// From BETA SITE only GAMMA and SITE ZETA remain, and neither ends in SITE. Empty text matches
// each entry, so from GAMMA it moves one on to SITE ZETA, and from SITE ZETA there is nowhere left
// to go.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListSearch,
    ::testing::Values(
        SearchCase{"ContainsFromFirst", 3, "SITE", SearchStart::First, "SITE ZETA", "ALPHA SITE"},
        SearchCase{"CaseIgnored", 3, "zeta", SearchStart::First, "", "SITE ZETA"},
        SearchCase{"Starts", 1, "SITE", SearchStart::First, "GAMMA", "SITE ZETA"},
        SearchCase{"Ends", 2, "SITE", SearchStart::Current, "ALPHA SITE", "BETA SITE"},
        SearchCase{"EndsPastTheLastMatch", 2, "SITE", SearchStart::Current, "BETA SITE", nullptr},
        SearchCase{"CurrentNotMatchingIsTested", 3, "SITE", SearchStart::Current, "GAMMA",
                   "SITE ZETA"},
        SearchCase{"EmptyTextMovesOn", 3, "", SearchStart::Current, "GAMMA", "SITE ZETA"},
        SearchCase{"EmptyTextOnTheLast", 3, "", SearchStart::Current, "SITE ZETA", nullptr},
        SearchCase{"NoCurrentStartsAtTheFirst", 3, "", SearchStart::Current, "", "ALPHA SITE"},
        SearchCase{"NothingMatches", 3, "NOWHERE", SearchStart::First, "BETA SITE", nullptr},
        SearchCase{"NothingMatchesWithoutCurrent", 1, "NOWHERE", SearchStart::First, "", nullptr}),
    [](const ::testing::TestParamInfo<SearchCase>& row) { return std::string(row.param.name); });

TEST(ListSearchProgress, CountsTheEntriesTestedSoFar) {
  testing::TempFolder temp;
  auto list = testing::openList(temp.path(), {{"A", "/a/"}, {"B", "/b/"}, {"C", "/c/"}});
  std::vector<int> shown;
  EXPECT_TRUE(searchList(*list, 1, QStringLiteral("C"), SearchStart::First,
                         [&](int tested) { shown.push_back(tested); }));
  // The callback gets a running count, not an entry, and the entry that matches is counted too: C
  // is the third one tested.
  EXPECT_EQ(shown, (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace voltrell::projects
