/*
 * Checks how paths are cut into folder and volume parts and how they get their closing slash.
 * Paths use slashes and may begin with a drive letter and colon. The expected values are plain
 * text and the folders they name are not created; only the readiness test uses a real temporary
 * folder.
 */
#include "common/path_helpers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "case_name.h"
#include "common/test_support.h"

namespace voltrell::common {
namespace {

struct PathCase {
  const char* path;
  const char* fullPath;   // MYFULLPATH
  const char* pathAbove;  // MYPATHABOVE
};

class PathSplitters : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathSplitters, GiveTheFolderParts) {
  const PathCase c = GetParam();
  const QString path = QString::fromLatin1(c.path);
  EXPECT_EQ(MYFULLPATH(path), QString::fromLatin1(c.fullPath)) << c.path;
  EXPECT_EQ(MYPATHABOVE(path), QString::fromLatin1(c.pathAbove)) << c.path;
}

// MYFULLPATH keeps everything up to the last slash or colon. MYPATHABOVE gives the same for a
// file, but for a path that already ends in one it first drops that mark: /srv/regs/site1/ becomes
// /srv/regs/, C:/ becomes C:, and D: becomes empty. A bare file name has no folder part, so both
// give an empty text.
INSTANTIATE_TEST_SUITE_P(
    Examples, PathSplitters,
    ::testing::Values(PathCase{"/srv/zip/PROG.EXE", "/srv/zip/", "/srv/zip/"},
                      PathCase{"PROG.EXE", "", ""},
                      PathCase{"/srv/regs/site1/", "/srv/regs/site1/", "/srv/regs/"},
                      PathCase{"/srv/", "/srv/", "/"}, PathCase{"/", "/", ""}, PathCase{"", "", ""},
                      PathCase{"D:", "D:", ""}, PathCase{"C:/", "C:/", "C:"},
                      PathCase{"D:PROG.EXE", "D:", "D:"},
                      PathCase{"D:/REGS/SITE1/", "D:/REGS/SITE1/", "D:/REGS/"}),
    [](const auto& row) { return caseName(row.index, row.param.path); });

// Without a drive letter the volume is the root folder, and that includes an empty path.
TEST(VolumeName, IsTheDrivePartOrTheRootFolder) {
  EXPECT_EQ(MYVOLNAME(u"D:/REGS/"), QStringLiteral("D:"));
  EXPECT_EQ(MYVOLNAME(u"D:"), QStringLiteral("D:"));
  EXPECT_EQ(MYVOLNAME(u"/srv/regs/"), QStringLiteral("/"));
  EXPECT_EQ(MYVOLNAME(u""), QStringLiteral("/"));
}

TEST(VolumeName, IsReadyWhenTheFolderExists) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A temporary path has no drive part, so its volume is the root folder, which exists.
  EXPECT_TRUE(isDriveReady(MYVOLNAME(dir.path())));
  EXPECT_TRUE(isDriveReady(dir.path()));
  EXPECT_FALSE(isDriveReady(dir.filePath(QStringLiteral("missing"))));
  // A drive name with no such folder behind it is not ready, and neither is an empty text, even
  // though MYVOLNAME would turn that empty text into the root.
  EXPECT_FALSE(isDriveReady(u"D:"));
  EXPECT_FALSE(isDriveReady(u""));
}

// An empty path becomes the root folder here, unlike in closedDataPath below, which leaves it
// empty. Swapping one for the other would turn "no path given" into "/".
TEST(ClosingSeparator, IsAddedOnce) {
  EXPECT_EQ(withClosingSeparator(u"/srv/regs"), QStringLiteral("/srv/regs/"));
  EXPECT_EQ(withClosingSeparator(u"/srv/regs/"), QStringLiteral("/srv/regs/"));
  EXPECT_EQ(withClosingSeparator(u""), QStringLiteral("/"));
}

struct TextCase {
  const char* typed;
  const char* expected;
};

class ClosedDataPath : public ::testing::TestWithParam<TextCase> {};

TEST_P(ClosedDataPath, GetsItsClosingSeparatorUnlessItEndsAFolderOrDrive) {
  EXPECT_EQ(closedDataPath(QString::fromLatin1(GetParam().typed)),
            QString::fromLatin1(GetParam().expected));
}

// Blanks at the end go first, so "/data/regs   " closes as /data/regs/ and a text of blanks ends
// up empty. A drive alone stays D:, since a slash would change its meaning to the drive's root
// folder, while D:DATA names a folder and gets its slash.
INSTANTIATE_TEST_SUITE_P(Paths, ClosedDataPath,
                         ::testing::Values(TextCase{"/data/regs", "/data/regs/"},
                                           TextCase{"/data/regs/", "/data/regs/"},
                                           TextCase{"/data/regs   ", "/data/regs/"},
                                           TextCase{"D:", "D:"}, TextCase{"D:DATA", "D:DATA/"},
                                           TextCase{"", ""}, TextCase{"   ", ""}),
                         [](const auto& row) { return caseName(row.index, row.param.typed); });

}  // namespace
}  // namespace voltrell::common
