/*
 * Checks the settings file, ten lines whose position alone gives their meaning, by comparing exact
 * bytes after a write and RunState fields after a read. The fixture gives each test its own folder
 * and a state pointing at a file there, which does not exist until a test creates it. Printer
 * lists, folder choices and notices come in as callbacks, so no dialog or real printer is needed.
 * The tests cover round trips, damaged or foreign files, printer names, failed writes and the two
 * functions that change a setting and save it.
 */
#include "shell/state/settings_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "case_name.h"
#include "common/path_helpers.h"
#include "common/run_state.h"
#include "common/test_support.h"
#include "engine/error.h"

namespace voltrell::shell {
namespace {

using common::RunState;

const QStringList kPrinters = {QStringLiteral("Office Laser"), QStringLiteral("Label Writer")};

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The closing slash is needed because file names are appended to whereami directly.
    state_.whereami = dir_.path() + u'/';
    state_.inifile = state_.whereami + QStringLiteral("Voltrell.INI");
  }
  // The file is closed when the function returns, so the bytes are on disk before a test reads
  // them.
  void writeFile(const QByteArray& bytes) {
    QFile file(state_.inifile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  QByteArray fileBytes() const {
    QFile file(state_.inifile);
    // The marker text keeps a missing file distinct from an empty one in a failed comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
  }
  bool read(const QStringList& printers = kPrinters) {
    // Notices are collected as title, colon and text, so a test can check both in one string.
    return READ_INIFILE(
        state_, [&] { return printers; },
        [&](const QString& text, const QString& title) { notices_.append(title + u':' + text); });
  }

  QTemporaryDir dir_;
  RunState state_;
  QStringList notices_;
};

TEST_F(SettingsFile, IsWrittenAsTenLinesWithoutABreakAfterTheLast) {
  state_.datalocation = QStringLiteral("/srv/Regs/Site1/");
  state_.export_path = QStringLiteral("/media/usb/");
  state_.import_path = QStringLiteral("/home/u/");
  state_.printername = QStringLiteral("Office Laser");
  state_.graph_path = QStringLiteral("/");
  state_.base_path = QStringLiteral("/srv/Regs/");
  state_.zippath = QStringLiteral("/w/");
  state_.zipexe = QStringLiteral("ZAPZIP.EXE");
  state_.lastproject = QStringLiteral("Site One  ");
  EXPECT_TRUE(UPDATE_INIFILE(state_));
  EXPECT_EQ(fileBytes(),
            QByteArray("MULTIPLE\r\n/media/usb/\r\n/home/u/\r\nOffice Laser\r\n/\r\n"
                       "/srv/Regs/Site1/\r\n/srv/Regs/\r\n/w/\r\nZAPZIP.EXE\r\nSite One  "));
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{QStringLiteral("Voltrell.INI")})
      << "no file is left beside it";
}

TEST_F(SettingsFile, EmptyValuesStillGiveTenLines) {
  RunState empty;
  empty.inifile = state_.inifile;
  empty.printername.clear();
  UPDATE_INIFILE(empty);
  EXPECT_EQ(fileBytes(), QByteArray("MULTIPLE\r\n\r\n\r\n\r\n\r\nMULTIPLE\r\n\r\n\r\n\r\n"));
}

TEST_F(SettingsFile, ReadsBackWhatWasWrittenWithLineSixAsTheLastLocation) {
  state_.datalocation = QStringLiteral("/srv/Regs/Site1/");
  state_.base_path = common::MYPATHABOVE(state_.datalocation);
  state_.export_path = QStringLiteral("/media/usb stick/  ");
  state_.import_path = QStringLiteral("/imp/");
  state_.printername = QStringLiteral("Label");
  state_.graph_path = QStringLiteral("/g/");
  state_.zippath = QStringLiteral("/opt/zip/");
  state_.zipexe = QStringLiteral("MYZIP");
  state_.lastproject = QStringLiteral("Café – Süd");
  UPDATE_INIFILE(state_);
  EXPECT_EQ(fileBytes().split('\n')[6], QByteArray("/srv/Regs/\r"));

  RunState read = state_;
  read.datalocation = QStringLiteral("/elsewhere/");
  ASSERT_TRUE(READ_INIFILE(
      read, [] { return kPrinters; }, [](const QString&, const QString&) {}));
  EXPECT_EQ(read.datalocation, QStringLiteral("MULTIPLE"));
  EXPECT_EQ(read.lastlocation, QStringLiteral("/srv/Regs/Site1/"));
  EXPECT_EQ(read.base_path, QStringLiteral("/srv/Regs/"));
  EXPECT_EQ(read.export_path, QStringLiteral("/media/usb stick/  "));
  EXPECT_EQ(read.import_path, QStringLiteral("/imp/"));
  EXPECT_EQ(read.printername, QStringLiteral("Label"));
  EXPECT_EQ(read.graph_path, QStringLiteral("/g/"));
  EXPECT_EQ(read.zippath, QStringLiteral("/opt/zip/"));
  EXPECT_EQ(read.zipexe, QStringLiteral("MYZIP"));
  EXPECT_EQ(read.lastproject, QStringLiteral("Café – Süd"));
}

// A missing file is an ordinary case: the read returns false, but the data location has still been
// reset to MULTIPLE.
TEST_F(SettingsFile, MissingFileKeepsTheStartValues) {
  state_.datalocation = QString();
  bool asked = false;
  EXPECT_FALSE(READ_INIFILE(
      state_,
      [&] {
        asked = true;
        return kPrinters;
      },
      [](const QString&, const QString&) {}));
  EXPECT_EQ(state_.datalocation, QStringLiteral("MULTIPLE"));
  EXPECT_EQ(state_.printername, QStringLiteral("DEFAULT"));
  EXPECT_FALSE(asked) << "no printer list is needed without a file";
}

TEST_F(SettingsFile, UnreadableFileGivesTheNoticeAndKeepsTheStartValues) {
  // A folder with the file's name exists but cannot be opened as a file. That is how this case
  // differs from a missing file, which gives no notice.
  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("Voltrell.INI")));
  state_.export_path = QStringLiteral("/keep/");
  EXPECT_FALSE(read());
  EXPECT_EQ(notices_, QStringList{QStringLiteral("Error:Unable to create or read CONFIG file")});
  EXPECT_EQ(state_.export_path, QStringLiteral("/keep/"));
  EXPECT_EQ(state_.datalocation, QStringLiteral("MULTIPLE"));
}

TEST_F(SettingsFile, AShortFileLeavesTheMissingLinesEmptyAndTakesTheFallbacks) {
  writeFile("MULTIPLE\r\n/exp/\r\n/imp/");
  ASSERT_TRUE(read());
  EXPECT_EQ(state_.export_path, QStringLiteral("/exp/"));
  EXPECT_EQ(state_.import_path, QStringLiteral("/imp/"));
  EXPECT_EQ(state_.printername, QString());
  EXPECT_EQ(state_.graph_path, QString());
  EXPECT_EQ(state_.lastlocation, QString());
  EXPECT_EQ(state_.base_path, state_.whereami + QStringLiteral("QuenbyDATA/"));
  EXPECT_EQ(state_.zippath, QString());
  EXPECT_EQ(state_.zipexe, QString());
  EXPECT_EQ(state_.lastproject, QString());
}

TEST_F(SettingsFile, TheOldZipProgramIsReadAsTheNewOneAndWrittenSo) {
  writeFile("MULTIPLE\r\n\r\n\r\nDEFAULT\r\n\r\n\r\n   \r\n/w/\r\nPKZIP25.EXE -x\r\nX");
  ASSERT_TRUE(read());
  EXPECT_EQ(state_.zipexe, QStringLiteral("ZAPZIP.EXE"));
  EXPECT_EQ(state_.base_path, state_.whereami + QStringLiteral("QuenbyDATA/"))
      << "a blank line 7 takes the fallback too";
  UPDATE_INIFILE(state_);
  EXPECT_EQ(fileBytes().split('\n')[8], QByteArray("ZAPZIP.EXE\r"));
}

TEST_F(SettingsFile, LinesAreCutAt255CharactersAndAnyLineBreakEndsALine) {
  // The three kinds of break are mixed here: a line feed, a carriage return and the pair. Of the
  // 300 letters 255 are kept and the other 45 are discarded; they do not spill into the next line,
  // so the import path is still /imp/.
  writeFile("MULTIPLE\n" + QByteArray(300, 'e') + "\r/imp/\r\n\r\n/g/\r\n");
  ASSERT_TRUE(read());
  EXPECT_EQ(state_.export_path, QString(255, u'e'));
  EXPECT_EQ(state_.import_path, QStringLiteral("/imp/"));
  EXPECT_EQ(state_.graph_path, QStringLiteral("/g/"));
  EXPECT_EQ(state_.lastlocation, QString());
}

TEST_F(SettingsFile, AFileThatIsNotUtf8IsReadAsWindows1252) {
  // The bytes e9 and fc do not form valid UTF-8 here, which brings in the other encoding. The
  // literal is split before the "d" because it would otherwise be read as a further hex digit of
  // \xfc.
  writeFile(
      "MULTIPLE\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nCaf\xe9 S\xfc"
      "d");
  ASSERT_TRUE(read());
  EXPECT_EQ(state_.lastproject, QStringLiteral("Café Süd"));
}

struct PrinterCase {
  const char* stored;
  QStringList installed;
  const char* expected;
};

// Joins the fixture with a parameter, so each row gets a new folder and state.
class PrinterCheck : public SettingsFile, public ::testing::WithParamInterface<PrinterCase> {};

TEST_P(PrinterCheck, KeepsAnInstalledPrinterElseTheDefault) {
  const PrinterCase& c = GetParam();
  writeFile(QByteArray("MULTIPLE\r\n\r\n\r\n") + c.stored + "\r\n");
  ASSERT_TRUE(read(c.installed));
  EXPECT_EQ(state_.printername, QString::fromUtf8(c.expected)) << c.stored;
}

// A stored name is kept if it equals an installed name or begins one, with case respected: "Label"
// matches "Label Writer", but "Office Laser 2" is longer than "Office Laser" and gives DEFAULT. An
// empty name stays empty, and with no printers installed even DEFAULT becomes empty.
INSTANTIATE_TEST_SUITE_P(Names, PrinterCheck,
                         ::testing::Values(PrinterCase{"Office Laser", kPrinters, "Office Laser"},
                                           PrinterCase{"Label", kPrinters, "Label"},
                                           PrinterCase{"Gone Printer", kPrinters, "DEFAULT"},
                                           PrinterCase{"office laser", kPrinters, "DEFAULT"},
                                           PrinterCase{"Office Laser 2", kPrinters, "DEFAULT"},
                                           PrinterCase{"DEFAULT", kPrinters, "DEFAULT"},
                                           PrinterCase{"", kPrinters, ""},
                                           PrinterCase{"Office Laser", {}, ""},
                                           PrinterCase{"DEFAULT", {}, ""}),
                         [](const auto& row) { return caseName(row.index, row.param.stored); });

TEST_F(SettingsFile, AWriteThatFailsThrowsAndLeavesTheOldFile) {
  writeFile("old");
  state_.inifile = state_.whereami + QStringLiteral("missing/Voltrell.INI");
  try {
    UPDATE_INIFILE(state_);
    // Reached only if no exception was thrown, so a silent failure cannot pass.
    FAIL() << "no error";
  } catch (const engine::EngineError& error) {
    EXPECT_EQ(error.kind(), engine::ErrorKind::Io);
    EXPECT_NE(error.message().find("missing/Voltrell.INI"), std::string::npos);
  }
  // fileBytes() reads whatever inifile names, so the path is set back before the old content is
  // checked.
  state_.inifile = state_.whereami + QStringLiteral("Voltrell.INI");
  EXPECT_EQ(fileBytes(), QByteArray("old"));
}

TEST_F(SettingsFile, GetDataLocationWritesTheFileOnlyWhenAFolderWasPicked) {
  // A picker that leaves the location empty counts as a cancel: the result is false and no file is
  // created.
  EXPECT_FALSE(GET_DATALOCATION(state_, [](RunState& s) { s.datalocation.clear(); }));
  EXPECT_FALSE(QFile::exists(state_.inifile));
  EXPECT_TRUE(GET_DATALOCATION(state_, [](RunState& s) {
    s.datalocation = QStringLiteral("/srv/Regs/Site2/");
    s.lastproject = QStringLiteral("Site Two");
  }));
  EXPECT_EQ(fileBytes().split('\n')[5], QByteArray("/srv/Regs/Site2/\r"));
  EXPECT_TRUE(fileBytes().endsWith("\nSite Two"));
}

TEST_F(SettingsFile, SetPrinterStoresTheChosenPrinterAndIgnoresACancel) {
  // A cancel also returns true, so the result does not tell whether a printer was chosen. The
  // unchanged name and the absent file show it.
  EXPECT_TRUE(SETPRINTER(state_, [] { return std::optional<QString>(); }));
  EXPECT_EQ(state_.printername, QStringLiteral("DEFAULT"));
  EXPECT_FALSE(QFile::exists(state_.inifile));
  EXPECT_TRUE(
      SETPRINTER(state_, [] { return std::optional<QString>(QStringLiteral("Label Writer")); }));
  EXPECT_EQ(state_.printername, QStringLiteral("Label Writer"));
  EXPECT_EQ(fileBytes().split('\n')[3], QByteArray("Label Writer\r"));
}

TEST_F(SettingsFile, ALineBreakInsideAValueCannotShiftTheLines) {
  // Each of the two break characters becomes a blank, hence two blanks in the value read back.
  // Written as it stands, the break would make an eleventh line and cut the project name to "Two".
  state_.lastproject = QStringLiteral("Two\r\nLines");
  UPDATE_INIFILE(state_);
  EXPECT_EQ(fileBytes().count("\r\n"), 9);
  ASSERT_TRUE(read());
  EXPECT_EQ(state_.lastproject, QStringLiteral("Two  Lines"));
}

}  // namespace
}  // namespace voltrell::shell
