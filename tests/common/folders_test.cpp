/*
 * Checks which folders the environment selects and how a folder private to the user is prepared.
 * The first tests set or clear one variable at a time and compare the resulting path, including
 * the fallbacks. The PrivateFolder tests work in a temporary folder and read ensurePrivateFolder's
 * answer as an error text, where an empty string means success.
 */
#include "common/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/test_support.h"

namespace voltrell::common {
namespace {

using testing::EnvironmentVariable;

TEST(WorkstationFolder, ComesFromVoltrellHomeThenXdgDataHome) {
  {
    const EnvironmentVariable home("VOLTRELL_HOME", "/srv/voltrell");
    EXPECT_EQ(workstationFolder(), QStringLiteral("/srv/voltrell/"));
    EXPECT_TRUE(workstationFolderFromEnvironment());
  }
  // Stays in effect for the rest of the test. VOLTRELL_HOME takes precedence, so XDG_DATA_HOME is
  // consulted only while it is absent.
  const EnvironmentVariable noHome("VOLTRELL_HOME", nullptr);
  EXPECT_FALSE(workstationFolderFromEnvironment());
  {
    const EnvironmentVariable data("XDG_DATA_HOME", "/data/u");
    EXPECT_EQ(workstationFolder(), QStringLiteral("/data/u/Voltrell/"));
  }
  // An empty or relative value is passed over just like a missing one, and the path falls back to
  // the home folder. The cast gives the list a single element type; with a bare nullptr the loop
  // could not deduce one.
  for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/data"}) {
    const EnvironmentVariable data("XDG_DATA_HOME", unusable);
    EXPECT_EQ(workstationFolder(), QDir::homePath() + QStringLiteral("/.local/share/Voltrell/"));
  }
}

TEST(WindowsFolder, IsEmptyUnlessWindirIsSet) {
  {
    const EnvironmentVariable windir("WINDIR", "/srv/windows");
    EXPECT_EQ(windowsFolder(), QStringLiteral("/srv/windows/"));
  }
  const EnvironmentVariable windir("WINDIR", nullptr);
  EXPECT_EQ(windowsFolder(), QString());
}

TEST(PrivateTempFolder, LivesInTheRuntimeFolderWhenThereIsOne) {
  {
    const EnvironmentVariable runtime("XDG_RUNTIME_DIR", "/run/user/1000");
    EXPECT_EQ(privateTempFolder(), QStringLiteral("/run/user/1000/Voltrell/"));
  }
  const EnvironmentVariable runtime("XDG_RUNTIME_DIR", nullptr);
  // The system's temporary folder is shared between users, so the user id in the name keeps their
  // folders apart.
  EXPECT_EQ(privateTempFolder(),
            QDir::tempPath() + QStringLiteral("/Voltrell-") + QString::number(getuid()) + u'/');
}

class PrivateFolder : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  // The closing slash matters for the link test: lstat resolves a link when the path ends in a
  // slash, so a check on the path exactly as given would see the ordinary folder behind it.
  QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)) + u'/'; }
  static unsigned modeOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
    // The mask drops the file type bits, leaving only the permissions to compare with 0700.
    return info.st_mode & 0777;
  }
  QTemporaryDir dir_;
};

TEST_F(PrivateFolder, IsCreatedForTheOwnerOnly) {
  EXPECT_EQ(ensurePrivateFolder(path("tmp")), QString());
  EXPECT_EQ(modeOf(path("tmp")), 0700u);
  EXPECT_EQ(ensurePrivateFolder(path("tmp")), QString()) << "an existing one is used again";
}

TEST_F(PrivateFolder, AnExistingOpenFolderIsNarrowed) {
  ASSERT_EQ(::mkdir(QFile::encodeName(path("open")).constData(), 0777), 0);
  // The mode given to mkdir is cut down by the process's umask, so chmod sets 0755 explicitly.
  // Otherwise a strict umask could create the folder narrow already and the test would prove
  // nothing.
  ASSERT_EQ(::chmod(QFile::encodeName(path("open")).constData(), 0755), 0);
  EXPECT_EQ(ensurePrivateFolder(path("open")), QString());
  EXPECT_EQ(modeOf(path("open")), 0700u);
}

TEST_F(PrivateFolder, RefusesALinkAFileAndAMissingParent) {
  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("real")));
  ASSERT_TRUE(
      QFile::link(dir_.filePath(QStringLiteral("real")), dir_.filePath(QStringLiteral("link"))));
  QFile(dir_.filePath(QStringLiteral("file"))).open(QIODevice::WriteOnly);

  EXPECT_TRUE(ensurePrivateFolder(path("link")).contains(QStringLiteral("symbolic link")));
  EXPECT_TRUE(ensurePrivateFolder(path("file")).contains(QStringLiteral("not a folder")));
  // Only the last folder of a path is created. A missing parent gives an error text instead of
  // being made along the way.
  EXPECT_TRUE(ensurePrivateFolder(path("missing/tmp")).startsWith(QStringLiteral("Cannot create")));
}

}  // namespace
}  // namespace voltrell::common
