/*
 * Runs the upgrade from structure 1.00 to 1.01 on a real database in a temporary folder and reads
 * the result back from disk. The fixture creates the database first, so the tests start from
 * version 1.00 and a POPASSET without REFNO. A test then shapes the data through helpers that open
 * a table for just one call, runs the upgrade, and compares the stored version, the new field and
 * tag, and the progress texts. The last test repeats the upgrade in child processes that are
 * killed, to show that a rerun reaches the same end state.
 */
#include "store/structure_upgrade.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QStringList>
#include <random>

#include "engine/container.h"
#include "store/lock_file.h"
#include "store/parameter_keys.h"
#include "store/schema.h"
#include "store/table_creation.h"
#include "store_test_support.h"

namespace voltrell::store {
namespace {

using engine::Date;
using engine::OpenMode;
using engine::Table;
using testing::padded;

constexpr char kProgramVersion[] = "1.01      ";

class SilentCreation : public CreationProgress {
 public:
  void status(const QString&) override {}
  void box(const QString&, const QString&) override {}
};

// Keeps the last status text but the whole of the appended text, so a test can compare everything
// written to the area, in order, with one string.
class RecordedUpgrade : public UpgradeProgress {
 public:
  void status(const QString& text) override { statusText = text; }
  void append(const QString& text) override { area += text; }
  QString statusText;
  QString area;
};

class StructureUpgrade : public ::testing::Test {
 protected:
  // The defaults folder is empty, so creation writes its own version record, 1.00, which is the
  // state the 1.01 step starts from.
  void SetUp() override {
    SilentCreation progress;
    ASSERT_EQ(createPackAndReindex(data_.folder(), defaults_.folder(), progress),
              CreationOutcome::Done);
  }

  void setStoredVersion(const char* version) {
    auto poppm = data_.open(QStringLiteral("POPPM.DBF"));
    SETDESCBYREF(*poppm, kStructureVersion, version);
  }

  bool checkNeeded() {
    auto poppm = data_.open(QStringLiteral("POPPM.DBF"));
    return structureCheckNeeded(*poppm, kProgramVersion);
  }

  UpgradeOutcome upgrade() { return upgradeStructure(data_.folder(), kProgramVersion, progress_); }

  // CODE is stored just as given. Callers pass ten characters with the number at the right, since
  // refnoOf seeks the same text.
  void addAsset(const char* code) {
    auto assets = data_.open(QStringLiteral("POPASSET.DBF"));
    assets->appendBlank();
    assets->replace(fields::CODE, std::string(code));
  }

  void addTest(const char* asset, Date date, const char* refno) {
    auto events = data_.open(QStringLiteral("POPEVENT.DBF"));
    events->appendBlank();
    events->replace({{fields::ASSETNO, std::string(asset)},
                     {fields::EDATE, date},
                     {fields::REFNO, std::string(refno)}});
  }

  // Uses EXPECT rather than ASSERT because ASSERT needs a function returning void. After a failed
  // seek the function still returns a text, but the test is already marked as failed with the
  // code.
  std::string refnoOf(const char* code) {
    auto assets = data_.open(QStringLiteral("POPASSET.DBF"));
    assets->setOrder(POPASS1);
    EXPECT_TRUE(assets->seek(std::string_view(code))) << code;
    return assets->text(fields::REFNO);
  }

  testing::TempFolder data_;
  testing::TempFolder defaults_;
  RecordedUpgrade progress_;
};

// The result of fromYmd is dereferenced without a check, so pass real calendar dates.
Date ymd(int y, int m, int d) { return *Date::fromYmd(y, m, d); }

TEST_F(StructureUpgrade, AFreshDatabaseGetsReferenceNumbersAndVersion101) {
  EXPECT_TRUE(checkNeeded());
  addAsset("         1");
  ASSERT_EQ(upgrade(), UpgradeOutcome::Done);

  EXPECT_EQ(progress_.statusText,
            QStringLiteral("Updating Database Structure from 1.00 to 1.01      "));
  EXPECT_EQ(progress_.area, QStringLiteral("Updating structure 1.01\rUpdate Completed"));
  EXPECT_EQ(readStoredVersion(data_.folder()), "1.01");
  EXPECT_FALSE(checkNeeded());
  // An asset without any test gets a blank REFNO of full width, ten spaces.
  EXPECT_EQ(refnoOf("         1"), std::string(10, ' '));
  auto assets = data_.open(QStringLiteral("POPASSET.DBF"));
  // The upgrade adds its tag after the existing ones, so POPASS4 is the last in the list.
  EXPECT_EQ(assets->tags().back().name, POPASS4);
  EXPECT_FALSE(data_.exists(QStringLiteral("POPASSET.BAK")));
  EXPECT_FALSE(data_.exists(QStringLiteral("Locked.DCT")));

  auto container = engine::Container::open(nativePath(data_.file(QStringLiteral("Voltrell.DBC"))));
  auto& catalogue = container->catalogue();
  // Counted rather than searched for, so that a second entry for the same tag fails the test just
  // as a missing one does.
  int popass4 = 0;
  for (catalogue.goTop(); !catalogue.eof(); catalogue.skip()) {
    if (trimmed(catalogue.text("OBJECTTYPE")) == "Index" &&
        trimmed(catalogue.text("OBJECTNAME")) == "popass4") {
      ++popass4;
    }
  }
  EXPECT_EQ(popass4, 1) << "the container lists the new tag";
}

// The later test is entered first and has the lower number: for asset 1, 0002 of 3 June must win
// over 0009 of 1 May. Taking the last record or the highest reference would both give 0009. Asset
// 2 has no test and stays blank.
TEST_F(StructureUpgrade, EachApplianceGetsTheReferenceOfItsLatestTest) {
  addAsset("         1");
  addAsset("         2");
  addAsset("         3");
  addTest("         1", ymd(2024, 6, 3), "      0002");
  addTest("         1", ymd(2024, 5, 1), "      0009");
  addTest("         3", ymd(2023, 1, 1), "      0001");
  ASSERT_EQ(upgrade(), UpgradeOutcome::Done);
  EXPECT_EQ(refnoOf("         1"), "      0002");
  EXPECT_EQ(refnoOf("         2"), std::string(10, ' '));
  EXPECT_EQ(refnoOf("         3"), "      0001");
}

TEST_F(StructureUpgrade, AMissingVersionRecordIsTreatedAs100) {
  {
    auto poppm = data_.open(QStringLiteral("POPPM.DBF"));
    // A fresh POPPM holds one record, the version record, so the top record is the one to delete.
    poppm->goTop();
    poppm->deleteRecord();
  }
  EXPECT_TRUE(checkNeeded());
  EXPECT_EQ(readStoredVersion(data_.folder()), "");
  ASSERT_EQ(upgrade(), UpgradeOutcome::Done);
  // The stored version reads as empty, which leaves two blanks between "from" and "to".
  EXPECT_EQ(progress_.statusText,
            QStringLiteral("Updating Database Structure from  to 1.01      "));
  EXPECT_EQ(readStoredVersion(data_.folder()), "1.01");
  EXPECT_TRUE(data_.open(QStringLiteral("POPASSET.DBF"))->hasField(fields::REFNO));
}

// The step is chosen by the beginning of the stored text, so what follows "1.00" does not prevent
// the upgrade, and the whole text is replaced by 1.01.
TEST_F(StructureUpgrade, AVersionTextBeginningWith100MovesTo101) {
  setStoredVersion("1.00 BETA");
  ASSERT_EQ(upgrade(), UpgradeOutcome::Done);
  EXPECT_EQ(readStoredVersion(data_.folder()), "1.01");
  EXPECT_TRUE(data_.open(QStringLiteral("POPASSET.DBF"))->hasField(fields::REFNO));
}

// No step starts from 0.99, yet the outcome is Done and the area holds just the closing line. The
// version stays as it was, so the check goes on asking for an upgrade.
TEST_F(StructureUpgrade, AVersionWithoutAStepChangesNothingButLeftovers) {
  setStoredVersion("0.99");
  ASSERT_EQ(upgrade(), UpgradeOutcome::Done);
  EXPECT_EQ(progress_.area, QStringLiteral("Update Completed"));
  EXPECT_EQ(readStoredVersion(data_.folder()), "0.99");
  EXPECT_FALSE(data_.open(QStringLiteral("POPASSET.DBF"))->hasField(fields::REFNO));
  EXPECT_TRUE(checkNeeded());
}

// The texts are compared as numbers. "new" would sort after "1.01" as text, but it has no numeric
// value and so does not count as newer, and neither does an empty version.
TEST(StructureVersion, OnlyANumberGreaterThanTheProgramsIsNewer) {
  EXPECT_TRUE(isNewerVersion("1.02", kProgramVersion));
  EXPECT_TRUE(isNewerVersion("2", kProgramVersion));
  EXPECT_FALSE(isNewerVersion("1.01", kProgramVersion));
  EXPECT_FALSE(isNewerVersion("1.00", kProgramVersion));
  EXPECT_FALSE(isNewerVersion("", kProgramVersion));
  EXPECT_FALSE(isNewerVersion("new", kProgramVersion));
}

TEST_F(StructureUpgrade, A101DatabaseNeedsNoCheckAndOtherTextsDo) {
  for (const auto& [stored, needed] :
       std::vector<std::pair<const char*, bool>>{{"1.01", false},
                                                 {"1.01      x", false},
                                                 {"1.00", true},
                                                 {"1.010", true},
                                                 {"1.02", true}}) {
    setStoredVersion(stored);
    EXPECT_EQ(checkNeeded(), needed) << stored;
  }
}

TEST_F(StructureUpgrade, AnotherWorkstationsOpenDatabaseRefusesTheUpgrade) {
  // The handle has to live until the end of the test, because holding the container open is what
  // makes the upgrade refuse.
  auto container = engine::Container::open(nativePath(data_.file(QStringLiteral("Voltrell.DBC"))));
  EXPECT_EQ(upgrade(), UpgradeOutcome::ContainerInUse);
  EXPECT_EQ(readStoredVersion(data_.folder()), "1.00");
  EXPECT_FALSE(data_.open(QStringLiteral("POPASSET.DBF"))->hasField(fields::REFNO));
}

// Each asset gets a test in January and one in February, numbered code * 10 + month. Asset 7 has
// 71 and 72 and must end with 72, so a wrong or half-finished fill shows in the number itself.
TEST_F(StructureUpgrade, AnUpgradeKilledPartWayRunsAgainCleanly) {
  constexpr int kAssets = 1500;
  {
    auto assets = data_.open(QStringLiteral("POPASSET.DBF"));
    auto events = data_.open(QStringLiteral("POPEVENT.DBF"));
    for (int i = 1; i <= kAssets; ++i) {
      char code[16];
      std::snprintf(code, sizeof code, "%10d", i);
      assets->appendBlank();
      assets->replace(fields::CODE, std::string(code));
      for (int month = 1; month <= 2; ++month) {
        char refno[16];
        std::snprintf(refno, sizeof refno, "%10d", i * 10 + month);
        events->appendBlank();
        events->replace({{fields::ASSETNO, std::string(code)},
                         {fields::EDATE, ymd(2024, month, 1)},
                         {fields::REFNO, std::string(refno)}});
      }
    }
  }
  // The fixed seed repeats the same delays on every run, though where in the upgrade a kill lands
  // still depends on the speed of the machine.
  std::mt19937 random(20261222);
  // Several rounds let a kill also hit an upgrade that is itself repeating a killed one.
  for (int attempt = 0; attempt < 4; ++attempt) {
    const pid_t child = ::fork();
    if (child == 0) {
      // The child works on the parent's folder and leaves through _exit. Returning instead would
      // run the rest of this test and the cleanup of the temporary folder a second time, in the
      // child.
      RecordedUpgrade quiet;
      upgradeStructure(data_.folder(), kProgramVersion, quiet);
      ::_exit(0);
    }
    ::usleep(std::uniform_int_distribution<int>(2000, 150000)(random));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The next opening removes the lock file the killed job left behind.
    ASSERT_FALSE(lockFilePresent(data_.path()));
    // An attempt that finished before its kill leaves nothing more to interrupt.
    if (readStoredVersion(data_.folder()) == "1.01") break;
  }
  ASSERT_EQ(upgrade(), UpgradeOutcome::Done);
  EXPECT_EQ(readStoredVersion(data_.folder()), "1.01");
  auto assets = data_.open(QStringLiteral("POPASSET.DBF"));
  ASSERT_EQ(assets->recordCount(), static_cast<std::uint32_t>(kAssets));
  // Walking by the new tag checks the index as well as the records: an entry missing from it would
  // make visited smaller than the record count.
  assets->setOrder(POPASS4);
  int visited = 0;
  for (assets->goTop(); !assets->eof(); assets->skip(), ++visited) {
    const int code = std::stoi(assets->text(fields::CODE));
    EXPECT_EQ(std::stoi(assets->text(fields::REFNO)), code * 10 + 2) << code;
  }
  EXPECT_EQ(visited, kAssets);
}

}  // namespace
}  // namespace voltrell::store
