// The names and path rules of backup and restore: the archive's name, the export folder
// refused when it is the data folder, inside it, empty or holding a database, and the
// chosen zip program split into its folder and name.

#include "backup/backup_paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "backup/zip_location.h"
#include "common/run_state.h"

namespace voltrell::backup {
namespace {

TEST(BackupPaths, ArchiveIsNamedAfterTheProjectWithoutTrailingBlanks) {
  common::RunState state;
  // Five blanks pad the name to ten characters; none of them may reach the archive's name.
  state.project = QStringLiteral("SITE1     ");
  EXPECT_EQ(archiveName(state), QStringLiteral("SITE1(Voltrell).ZIP"));
}

TEST(BackupPaths, ExportFolderIsCheckedAgainstTheDataFolder) {
  QTemporaryDir root;
  QDir(root.path()).mkpath(QStringLiteral("DATA/SITE1/COPY"));
  // SITE10 begins with the text SITE1 but is a folder beside it, so a prefix comparison that
  // ignores the separator would refuse it wrongly.
  QDir(root.path()).mkpath(QStringLiteral("DATA/SITE10"));
  QDir(root.path()).mkpath(QStringLiteral("OTHER"));
  QDir(root.path()).mkpath(QStringLiteral("ANOTHERDB"));
  // Opening for writing creates the file, and an empty one is enough for the folder to count as
  // holding a database.
  QFile(root.path() + QStringLiteral("/ANOTHERDB/voltrell.dbc")).open(QIODevice::WriteOnly);
  // ALIAS is a link to the data folder. Its text differs from the data path, so the expected
  // SameAsData needs the link to be resolved.
  QFile::link(root.path() + QStringLiteral("/DATA/SITE1"), root.path() + QStringLiteral("/ALIAS"));
  const QString data = root.path() + QStringLiteral("/DATA/SITE1/");
  const common::RunState state;
  const struct {
    const char* exportFolder;
    ExportCheck expected;
  } cases[] = {
      {"/DATA/SITE1/", ExportCheck::SameAsData},
      {"/DATA/SITE1", ExportCheck::SameAsData},
      {"/DATA/SITE1/COPY/", ExportCheck::SameAsData},
      {"/DATA/SITE1/../SITE1/", ExportCheck::SameAsData},
      {"/ALIAS/", ExportCheck::SameAsData},
      {"/DATA/SITE10/", ExportCheck::Usable},
      {"/OTHER/", ExportCheck::Usable},
      {"/ANOTHERDB/", ExportCheck::DatabaseInExport},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(checkExportFolder(state, root.path() + QString::fromLatin1(row.exportFolder), data),
              row.expected)
        << row.exportFolder;
  }
  // A name of blanks only is refused with the same value as a folder that holds a database.
  EXPECT_EQ(checkExportFolder(state, QStringLiteral("   "), data), ExportCheck::DatabaseInExport);
}

TEST(ZipLocation, ChosenFileSplitsAtItsLastSeparator) {
  // The separator stays with the folder, so path and name joined give the full file name again.
  const ZipProgramFile file = splitProgramFile(QStringLiteral("/opt/tools/MYZIP.BAT"));
  EXPECT_EQ(file.path, QStringLiteral("/opt/tools/"));
  EXPECT_EQ(file.exe, QStringLiteral("MYZIP.BAT"));
}

TEST(ZipLocation, OwnZipProgramIsAdoptedOnlyWhenThere) {
  QTemporaryDir home;
  common::RunState state;
  // The closing slash is needed because file names are appended directly to `whereami`.
  state.whereami = home.path() + QLatin1Char('/');
  // The home folder is still empty here, so adoption is refused and `zipexe` must stay as it was.
  EXPECT_FALSE(adoptOwnZipProgram(state));
  EXPECT_TRUE(state.zipexe.isEmpty());
  QFile(state.whereami + QStringLiteral("ZAPZIP.EXE")).open(QIODevice::WriteOnly);
  // This name is set but no such file was created, so the program counts as absent even though
  // ZAPZIP.EXE is now in the home folder. Adoption then has to overwrite the name as well as set
  // the path.
  state.zipexe = QStringLiteral("PKZIP25.EXE");
  EXPECT_FALSE(zipProgramPresent(state));
  EXPECT_TRUE(adoptOwnZipProgram(state));
  EXPECT_EQ(state.zippath, state.whereami);
  EXPECT_EQ(state.zipexe, QStringLiteral("ZAPZIP.EXE"));
  EXPECT_TRUE(zipProgramPresent(state));
}

}  // namespace
}  // namespace voltrell::backup
