// The checks before an entry of the database list is added or changed: the first check that
// refuses is the outcome and the list is left as it was; otherwise the entry is written and
// is current.
#include "projects/databases/list_entries.h"

#include <gtest/gtest.h>

#include "common/test_support.h"
#include "projects/databases/list_test_support.h"

namespace voltrell::projects {
namespace {

// The path is a QString, unlike the other texts, because one case builds its path by repeating a
// character.
struct NewEntryCase {
  const char* name;
  const char* desc;
  QString path;
  NewEntryOutcome outcome;
};

// Each case gets its own folder and list, so an entry appended by one case cannot make the next
// one fail a check.
class NewEntry : public ::testing::TestWithParam<NewEntryCase> {
 protected:
  testing::TempFolder temp_;
  std::unique_ptr<DatabaseList> list_ =
      testing::openList(temp_.path(), {{"ALPHA SITE", "/regs/ALPHA/"}});
};

TEST_P(NewEntry, IsAppendedOnlyWhenEveryCheckPasses) {
  const NewEntryCase& c = GetParam();
  const QString desc = QString::fromLatin1(c.desc);
  EXPECT_EQ(appendNewEntry(*list_, QStringLiteral("/regs/"), desc, c.path), c.outcome);
  // The new entry must be current right after the call. This is read before descriptions() below,
  // which walks the list and leaves the cursor past the last entry.
  if (c.outcome == NewEntryOutcome::Appended) {
    EXPECT_EQ(list_->desc(), desc);
    EXPECT_EQ(list_->path(), c.path);
  }
  EXPECT_EQ(testing::descriptions(*list_), c.outcome == NewEntryOutcome::Appended
                                               ? testing::texts({"ALPHA SITE", "NEW SITE"})
                                               : testing::texts({"ALPHA SITE"}));
}

// NoAbbreviationIsCheckedFirst breaks two rules, and its outcome shows which check comes first.
// /regs/AL counts as listed because /regs/ALPHA/ begins with it, although it names no listed
// folder in full. The long path has 6 + 250 = 256 characters, over the 250 that PATH holds.
INSTANTIATE_TEST_SUITE_P(
    Cases, NewEntry,
    ::testing::Values(NewEntryCase{"Appended", "NEW SITE", QStringLiteral("/regs/NEW/"),
                                   NewEntryOutcome::Appended},
                      NewEntryCase{"NoAbbreviation", "NEW SITE", QStringLiteral("/regs/"),
                                   NewEntryOutcome::AbbreviationMissing},
                      NewEntryCase{"NoAbbreviationIsCheckedFirst", "ALPHA SITE",
                                   QStringLiteral("/regs/"), NewEntryOutcome::AbbreviationMissing},
                      NewEntryCase{"DescriptionHeld", "ALPHA SITE", QStringLiteral("/regs/NEW/"),
                                   NewEntryOutcome::DescriptionHeld},
                      NewEntryCase{"PathListed", "NEW SITE", QStringLiteral("/regs/ALPHA/"),
                                   NewEntryOutcome::PathListed},
                      NewEntryCase{"FolderAboveAListedPath", "NEW SITE", QStringLiteral("/regs/AL"),
                                   NewEntryOutcome::PathListed},
                      NewEntryCase{"PathTooLong", "NEW SITE",
                                   QStringLiteral("/regs/") + QString(250, u'X'),
                                   NewEntryOutcome::PathTooLong}),
    [](const auto& test) { return std::string(test.param.name); });

// The expected list is given in full for the refusals too, so a check that refuses after writing
// one of the two fields would show up.
struct EditCase {
  const char* name;
  const char* desc;
  const char* path;
  EditedEntryOutcome outcome;
  std::vector<std::pair<const char*, const char*>> after;  // every entry, in DTAFILES order
};

class EditedEntry : public ::testing::TestWithParam<EditCase> {
 protected:
  testing::TempFolder temp_;
  std::unique_ptr<DatabaseList> list_ =
      testing::openList(temp_.path(), {{"BETA SITE", "/b/"}, {"ALPHA SITE", "/a/"}});
};

TEST_P(EditedEntry, IsWrittenUnlessACheckRefuses) {
  const EditCase& c = GetParam();
  ASSERT_TRUE(list_->seekDescription(QStringLiteral("ALPHA SITE")));
  // The record number is kept because it stays the same when the description, and with it the
  // place in the tag order, changes.
  const std::uint32_t alpha = list_->recno();
  list_->goTo(0);  // the picker's grid may stand elsewhere; the entry edited is named
  EXPECT_EQ(
      saveEditedEntry(*list_, alpha, QString::fromLatin1(c.desc), QString::fromLatin1(c.path)),
      c.outcome);
  // Must come before the walk below, which moves the cursor. For the placeholder and floppy
  // outcomes the test makes no claim about the position.
  if (c.outcome == EditedEntryOutcome::Saved || c.outcome == EditedEntryOutcome::DescriptionHeld) {
    EXPECT_EQ(list_->recno(), alpha);
  }
  std::vector<std::pair<QString, QString>> entries;
  // Moves by the tag, so a renamed entry is met at its new place; the loop ends once the cursor
  // has passed the last entry.
  for (list_->table().goTop(); list_->atEntry(); list_->table().skip()) {
    entries.emplace_back(list_->desc(), list_->path());
  }
  std::vector<std::pair<QString, QString>> expected;
  for (const auto& [desc, path] : c.after) {
    expected.emplace_back(QString::fromLatin1(desc), QString::fromLatin1(path));
  }
  EXPECT_EQ(entries, expected);
}

// An entry's own description does not count as held, with or without trailing blanks, so its path
// alone can be changed. HEAD OFFICE sorts after BETA SITE, so the renamed entry moves from first
// to second. When BETA SITE is refused as belonging to another entry, the new path is not written
// either and /a/ stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditedEntry,
    ::testing::Values(EditCase{"NewPathOnly",
                               "ALPHA SITE",
                               "/new/",
                               EditedEntryOutcome::Saved,
                               {{"ALPHA SITE", "/new/"}, {"BETA SITE", "/b/"}}},
                      EditCase{"TrailingBlanksLeaveTheDescription",
                               "ALPHA SITE   ",
                               "/new/",
                               EditedEntryOutcome::Saved,
                               {{"ALPHA SITE", "/new/"}, {"BETA SITE", "/b/"}}},
                      EditCase{"NewDescriptionAndPath",
                               "HEAD OFFICE",
                               "/hq/",
                               EditedEntryOutcome::Saved,
                               {{"BETA SITE", "/b/"}, {"HEAD OFFICE", "/hq/"}}},
                      EditCase{"Placeholder",
                               "<NEW DATABASE>",
                               "/new/",
                               EditedEntryOutcome::PlaceholderDescription,
                               {{"ALPHA SITE", "/a/"}, {"BETA SITE", "/b/"}}},
                      EditCase{"FloppyDrive",
                               "ALPHA SITE",
                               "a:\\REGS\\",
                               EditedEntryOutcome::FloppyPath,
                               {{"ALPHA SITE", "/a/"}, {"BETA SITE", "/b/"}}},
                      EditCase{"DescriptionOfAnother",
                               "BETA SITE",
                               "/new/",
                               EditedEntryOutcome::DescriptionHeld,
                               {{"ALPHA SITE", "/a/"}, {"BETA SITE", "/b/"}}}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace voltrell::projects
