/*
 * Checks wildcard matching of file names without regard to case, finding a name on disk under
 * another spelling, testing whether a file is there, and deleting files by pattern. The pattern
 * rows are plain text comparisons. The other tests work on real files in a temporary folder, which
 * a shared fixture makes anew for each test; their suite names are aliases of that one fixture
 * class.
 */
#include "common/file_names.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "case_name.h"
#include "common/test_support.h"

namespace voltrell::common {
namespace {

struct WildcardCase {
  const char* pattern;
  const char* name;
  bool matches;
};

class Wildcard : public ::testing::TestWithParam<WildcardCase> {};

TEST_P(Wildcard, MatchesWithoutCase) {
  const WildcardCase c = GetParam();
  EXPECT_EQ(matchesWildcard(QString::fromLatin1(c.pattern), QString::fromLatin1(c.name)), c.matches)
      << c.pattern << " / " << c.name;
}

// A question mark needs exactly one character, so POP?.DBF takes POPX.DBF but not POP.DBF, while a
// star may stand for nothing. A pattern ending in a dot means "no extension": "*." takes SITE1 and
// leaves SITE1.DBF. The dot in *.DB* must really be present, which is why DBNOTES.TXT fails. An
// empty pattern does not match a name.
INSTANTIATE_TEST_SUITE_P(
    Patterns, Wildcard,
    ::testing::Values(
        WildcardCase{"*.TB*", "POPASSET.TBK", true}, WildcardCase{"*.TB*", "popasset.tbk", true},
        WildcardCase{"*.TB*", "POPASSET.DBF", false}, WildcardCase{"*.BAK", "POPEVENT.BAK", true},
        WildcardCase{"*.BAK", "POPEVENT.BAKX", false},
        WildcardCase{"*.ZIP", "123(Voltrell).zip", true},
        WildcardCase{"*.DB*", "Voltrell.DBC", true}, WildcardCase{"*.DB*", "POPPJ.DBF", true},
        WildcardCase{"*.DB*", "DBNOTES.TXT", false}, WildcardCase{"ZAPZIP.EXE", "zapzip.exe", true},
        WildcardCase{"POP?.DBF", "POPX.DBF", true}, WildcardCase{"POP?.DBF", "POP.DBF", false},
        WildcardCase{"*", "anything", true}, WildcardCase{"*", "", true},
        WildcardCase{"a*b*c", "aXXbYYc", true}, WildcardCase{"a*b*c", "aXXcYYb", false},
        WildcardCase{"*.", "SITE1", true}, WildcardCase{"*.", "SITE1.DBF", false},
        WildcardCase{"SITE1.", "site1", true}, WildcardCase{"", "x", false}),
    [](const auto& row) {
      return caseName(row.index, std::string(row.param.pattern) + " " + row.param.name);
    });

class FolderFixture : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test works on a folder that could
  // not be made.
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  // Ends in a slash because the tests append file names to it directly.
  QString folder() const { return dir_.path() + u'/'; }
  // Opening for writing creates the file empty. The assertion only leaves this helper when it
  // fails; the calling test records the failure and carries on.
  void touch(const QString& name) {
    QFile file(folder() + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
  }
  bool exists(const QString& name) const {
    // QFileInfo::exists follows links, so it is false for a link whose target is missing. The
    // second check still sees such a link, without which DANGLING.BAK would count as deleted
    // before anything had removed it.
    return QFileInfo(folder() + name).exists() || QFileInfo(folder() + name).isSymLink();
  }

  QTemporaryDir dir_;
};

using ExistingName = FolderFixture;

TEST_F(ExistingName, FindsTheSpellingOnDiskAndPrefersAnExactOne) {
  touch(QStringLiteral("popasset.dbf"));
  EXPECT_EQ(existingName(folder(), u"POPASSET.DBF"), QStringLiteral("popasset.dbf"));
  EXPECT_EQ(pathInFolder(folder(), u"POPASSET.DBF"), folder() + QStringLiteral("popasset.dbf"));
  // Both spellings now lie side by side, which needs a file system that tells upper from lower
  // case. On one that does not, this would reopen the first file and the exact spelling would
  // never appear.
  touch(QStringLiteral("POPASSET.DBF"));
  EXPECT_EQ(existingName(folder(), u"POPASSET.DBF"), QStringLiteral("POPASSET.DBF"));
  // With no match in any spelling existingName gives no value, but pathInFolder still returns a
  // usable path with the name as asked for, such as for a file about to be created. It also
  // supplies the slash that dir_.path() lacks.
  EXPECT_EQ(existingName(folder(), u"Locked.DCT"), std::nullopt);
  EXPECT_EQ(pathInFolder(dir_.path(), u"Locked.DCT"), folder() + QStringLiteral("Locked.DCT"));
}

using MyFile = FolderFixture;

TEST_F(MyFile, IsTrueWhenAFileMatches) {
  touch(QStringLiteral("ZAPZIP.EXE"));
  // The only entry matching *.DBF is a folder, so the check below fails if folders are counted as
  // files.
  ASSERT_TRUE(QDir(folder()).mkdir(QStringLiteral("SUB.DBF")));
  EXPECT_TRUE(MYFILE(folder() + QStringLiteral("ZAPZIP.EXE")));
  EXPECT_TRUE(MYFILE(folder() + QStringLiteral("zapzip.exe")));
  EXPECT_TRUE(MYFILE(folder() + QStringLiteral("*.EXE")));
  EXPECT_FALSE(MYFILE(folder() + QStringLiteral("*.DBF"))) << "a folder is not a file";
  EXPECT_FALSE(MYFILE(folder() + QStringLiteral("PKZIP25.EXE")));
  // A path with no file name, an empty text and a folder that does not exist all answer false
  // rather than raising an error.
  EXPECT_FALSE(MYFILE(folder()));
  EXPECT_FALSE(MYFILE(u""));
  EXPECT_FALSE(MYFILE(folder() + QStringLiteral("missing/ZAPZIP.EXE")));
}

using DeleteMatching = FolderFixture;

TEST_F(DeleteMatching, DeletesMatchingFilesOnlyAndNeverFollowsLinks) {
  // The link targets live in a second temporary folder, so a deletion that followed a link would
  // show up outside the folder being cleared.
  QTemporaryDir outside;
  ASSERT_TRUE(outside.isValid());
  const QString target = outside.filePath(QStringLiteral("KEEP.BAK"));
  QFile(target).open(QIODevice::WriteOnly);
  ASSERT_TRUE(QDir(outside.path()).mkdir(QStringLiteral("OLD.TBK")));

  for (const char* name :
       {"POPASSET.TBK", "popevent.bak", "1(Voltrell).ZIP", "POPASSET.DBF", "NOTES.TXT"}) {
    touch(QString::fromLatin1(name));
  }
  // Fits *.ZIP by name, yet has to survive because it is a folder.
  ASSERT_TRUE(QDir(folder()).mkdir(QStringLiteral("ARCHIVE.ZIP")));
  ASSERT_TRUE(QFile::link(target, folder() + QStringLiteral("LINK.BAK")));
  ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("OLD.TBK")),
                          folder() + QStringLiteral("FOLDERLINK.TBK")));
  // GONE is never created, so this link points at nothing. It still has to be removed as an entry
  // in its own right.
  ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("GONE")),
                          folder() + QStringLiteral("DANGLING.BAK")));

  const QStringList failed = deleteMatching(
      folder(), {QStringLiteral("*.TB*"), QStringLiteral("*.BAK"), QStringLiteral("*.ZIP")});

  // The returned list holds what could not be deleted. ARCHIVE.ZIP and FOLDERLINK.TBK match a
  // pattern and stay, yet the list must be empty, so skipping a folder does not count as a
  // failure.
  EXPECT_TRUE(failed.isEmpty()) << failed.join(u',').toStdString();
  for (const char* gone :
       {"POPASSET.TBK", "popevent.bak", "1(Voltrell).ZIP", "LINK.BAK", "DANGLING.BAK"}) {
    EXPECT_FALSE(exists(QString::fromLatin1(gone))) << gone;
  }
  // The first two names fit none of the three patterns; the third fits one but is a folder.
  for (const char* kept : {"POPASSET.DBF", "NOTES.TXT", "ARCHIVE.ZIP"}) {
    EXPECT_TRUE(exists(QString::fromLatin1(kept))) << kept;
  }
  EXPECT_TRUE(QFileInfo::exists(target)) << "the target of a link is untouched";
  EXPECT_TRUE(QFileInfo(outside.filePath(QStringLiteral("OLD.TBK"))).isDir());
  EXPECT_TRUE(exists(QStringLiteral("FOLDERLINK.TBK")))
      << "a link to a folder is left alone like a folder";
}

}  // namespace
}  // namespace voltrell::common
