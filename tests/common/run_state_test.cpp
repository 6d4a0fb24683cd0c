/*
 * Checks the values a run begins with, which RunState::atStart builds from a set of start folders
 * and a clock. Fixed folders and a manual clock make the expected values independent of the
 * machine and the time. The last test instead lets StartFolders read the real environment with two
 * variables under control.
 */
#include "common/run_state.h"

#include <gtest/gtest.h>

#include "common/clock.h"
#include "common/test_support.h"

namespace voltrell::common {
namespace {

// The flag does not alter the folders themselves. It decides where new databases go, as the two
// tests that pass it show.
StartFolders folders(bool fromEnvironment) {
  StartFolders f;
  f.workstation = QStringLiteral("/w/");
  f.workstationFromEnvironment = fromEnvironment;
  f.documents = QStringLiteral("/home/u/Documents/");
  f.home = QStringLiteral("/home/u/");
  f.windows = QStringLiteral("/win/");
  f.temp = QStringLiteral("/run/user/1/Voltrell/");
  return f;
}

TEST(RunState, StartsWithTheValuesOfRecord) {
  // Supplies two of the values below: the day becomes s.date and 4321 becomes s.lastclickt.
  const ManualClock clock(testing::ymd(2024, 3, 13), 4321);
  const RunState s = RunState::atStart(folders(false), clock);
  EXPECT_EQ(s.systemname, QStringLiteral("Voltrell"));
  // Padded with blanks to a fixed width of ten: four characters and six blanks. Code that compares
  // or stores this value has to allow for them.
  EXPECT_EQ(s.version, QStringLiteral("1.01      "));
  EXPECT_EQ(s.version.size(), 10);
  EXPECT_EQ(s.subver, QString());
  EXPECT_EQ(s.crlf, QStringLiteral("\r\n"));
  EXPECT_EQ(s.whereami, QStringLiteral("/w/"));
  EXPECT_EQ(s.windir, QStringLiteral("/win/"));
  // Built by appending the name straight to the workstation folder, which is why the start folders
  // must end in a slash.
  EXPECT_EQ(s.inifile, QStringLiteral("/w/Voltrell.INI"));
  EXPECT_EQ(s.tempdir, QStringLiteral("/run/user/1/Voltrell/"));
  EXPECT_EQ(s.doclocation, QStringLiteral("/w/WorkStation/"));
  EXPECT_TRUE(s.docdefault);
  EXPECT_EQ(s.fixdays, QString());
  EXPECT_EQ(s.dtafile, QStringLiteral("VoltrellFiles"));
  EXPECT_EQ(s.datalocation, QStringLiteral("MULTIPLE"));
  EXPECT_EQ(s.lastlocation, QString());
  // Lies under the documents folder because the flag is false; the next test shows the other
  // choice.
  EXPECT_EQ(s.base_path, QStringLiteral("/home/u/Documents/VoltrellData/"));
  EXPECT_EQ(s.export_path, QStringLiteral("/home/u/"));
  EXPECT_EQ(s.import_path, QStringLiteral("/home/u/"));
  EXPECT_EQ(s.graph_path, QStringLiteral("/"));
  EXPECT_EQ(s.zippath, QString());
  EXPECT_EQ(s.zipexe, QString());
  EXPECT_EQ(s.printername, QStringLiteral("DEFAULT"));
  EXPECT_EQ(s.lastproject, QString());
  EXPECT_EQ(s.filehandle, -1);
  EXPECT_EQ(s.project, QString());
  EXPECT_EQ(s.projtitle, QString());
  EXPECT_EQ(s.date, testing::ymd(2024, 3, 13));
  EXPECT_EQ(s.userid, QStringLiteral("C"));
  // Three entries of four characters, each with its comma, fill 12 places, and blanks fill the
  // rest up to 24.
  EXPECT_EQ(s.inhibitdays, QStringLiteral("MON,SAT,SUN,            "));
  EXPECT_EQ(s.inhibitdays.size(), 24);
  EXPECT_TRUE(s.inhibithols);
  EXPECT_TRUE(s.backupwarning);
  EXPECT_TRUE(s.autoids);
  EXPECT_EQ(s.lbltitle, QStringLiteral("Asset"));
  EXPECT_EQ(s.assetno, QString());
  EXPECT_EQ(s.lastclickt, 4321);
  EXPECT_FALSE(s.doitnow);
}

// With the flag true the database folder moves from /home/u/Documents/ to /w/, so an installation
// placed by VOLTRELL_HOME keeps its data together.
TEST(RunState, KeepsNewDatabasesBesideAWorkstationFolderChosenByEnvironment) {
  const ManualClock clock(testing::ymd(2024, 3, 13), 0);
  EXPECT_EQ(RunState::atStart(folders(true), clock).base_path, QStringLiteral("/w/VoltrellData/"));
}

TEST(StartFolders, FollowTheEnvironment) {
  const testing::EnvironmentVariable home("VOLTRELL_HOME", "/srv/vh");
  const testing::EnvironmentVariable windir("WINDIR", nullptr);
  const StartFolders f = StartFolders::fromEnvironment();
  EXPECT_EQ(f.workstation, QStringLiteral("/srv/vh/"));
  EXPECT_TRUE(f.workstationFromEnvironment);
  // Without WINDIR the value is empty and not "/", so it cannot be mistaken for the root folder.
  EXPECT_EQ(f.windows, QString());
  // These three depend on the user and machine running the test, so only the closing slash is
  // checked, which paths built from them rely on.
  EXPECT_TRUE(f.home.endsWith(u'/'));
  EXPECT_TRUE(f.documents.endsWith(u'/'));
  EXPECT_TRUE(f.temp.endsWith(u'/'));
}

}  // namespace
}  // namespace voltrell::common
