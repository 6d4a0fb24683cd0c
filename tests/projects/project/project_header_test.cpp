// Saving a new project header: refusals that write nothing, the cleaned number, the seeding
// from the defaults folder's POPPJ and the two settings keys added only where missing.
#include "projects/project/project_header.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/run_state.h"
#include "project_test_support.h"

using namespace voltrell;
using projects::saveNewHeader;
using projects::SaveOutcome;
using projects::testing::ProjectDatabase;

namespace {

// Saves new headers with saveNewHeader into a database made in a temporary folder, then reads the
// outcome back from the run state, the header table and the settings table. SetUp opens both
// tables once, so save() and the checks that follow share the same table objects and record
// position, while the writers of db_ open tables of their own. A defaults table has to be written
// before save() runs. The refusal cases reuse the same fixture and compare record counts taken
// before and after the call.
class ProjectHeader : public testing::Test {
 protected:
  void SetUp() override {
    state_.datalocation = db_.folder();
    // The defaults tables of these tests go into the DEFAULTS folder below this one, so the run
    // state has to name it before a save.
    state_.whereami = db_.program();
    poppj_ = db_.open(store::POPPJ);
    poppm_ = db_.open(store::POPPM);
  }
  SaveOutcome save(const char* number, const char* title = "A TITLE") {
    return saveNewHeader(state_, *poppj_, *poppm_, QString::fromUtf8(number),
                         QString::fromUtf8(title));
  }
  // A defaults table with the header fields; `fill` writes its records.
  void makeDefaults(const std::function<void(engine::Table&)>& fill) {
    // The table is made with the store's own field list, so the types of its fields agree with
    // those of the header table.
    auto defaults = engine::Table::create(
        store::nativePath(db_.defaults() + QStringLiteral("popPJ.dbf")), store::popPj().fields);
    // The table object ends with this function, so it is released before the test calls save().
    fill(*defaults);
  }

  ProjectDatabase db_;
  common::RunState state_;
  std::unique_ptr<engine::Table> poppj_;
  std::unique_ptr<engine::Table> poppm_;
};

TEST_F(ProjectHeader, SavesTheCleanedNumberAndTitleAndAddsTheMissingKeys) {
  state_.backupwarning = false;
  EXPECT_EQ(save("A B/C+D.E", "MY SITE"), SaveOutcome::Saved);
  // The nine characters A B/C+D.E keep their places: the blank, slash, plus and dot each become an
  // underscore, and one blank pads the result to ten.
  EXPECT_EQ(state_.project, QStringLiteral("A_B_C_D_E "));
  EXPECT_EQ(poppj_->recordCount(), 1u);
  // The shared table must be left standing on the new record, because the text() calls below read
  // the current record.
  EXPECT_EQ(poppj_->recno(), 1u);
  EXPECT_EQ(poppj_->text(store::fields::PROJECTNO), "A_B_C_D_E ");
  EXPECT_EQ(store::trimmed(poppj_->text(store::fields::PROJTITLE)), "MY SITE");
  EXPECT_TRUE(db_.hasKey(store::kBackup));
  // The new key carries the false put into backupwarning at the start; the next test covers true.
  EXPECT_FALSE(store::GETFLAGBYREF(*poppm_, store::kBackup));
  EXPECT_EQ(store::trimmed(store::GETDESCBYREF(*poppm_, store::kDateOrder)), "UK");
}

TEST_F(ProjectHeader, TheReminderKeyTakesTheFlagInForce) {
  state_.backupwarning = true;
  ASSERT_EQ(save("SITE1"), SaveOutcome::Saved);
  EXPECT_TRUE(store::GETFLAGBYREF(*poppm_, store::kBackup));
}

TEST_F(ProjectHeader, KeysAlreadyPresentAreLeftAlone) {
  db_.setFlag(store::kBackup, false);
  db_.setText(store::kBackup, "01/01/2024");
  db_.setText(store::kDateOrder, "US");
  // Counted after the keys are written, so only a record added by the save itself can change the
  // number.
  const std::uint32_t settings = poppm_->recordCount();
  // The opposite of the stored flag, so that overwriting the key would show in the check below.
  state_.backupwarning = true;
  ASSERT_EQ(save("SITE1"), SaveOutcome::Saved);
  EXPECT_EQ(poppm_->recordCount(), settings);
  EXPECT_FALSE(store::GETFLAGBYREF(*poppm_, store::kBackup));
  EXPECT_EQ(store::trimmed(store::GETDESCBYREF(*poppm_, store::kBackup)), "01/01/2024");
  EXPECT_EQ(store::trimmed(store::GETDESCBYREF(*poppm_, store::kDateOrder)), "US");
}

// One refused number and the outcome expected for it; name becomes part of the test's name, so it
// must be unique and made of letters and digits.
struct RefusalCase {
  const char* name;
  const char* number;
  SaveOutcome outcome;
};

class Refusal : public ProjectHeader, public testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, WritesNothing) {
  // The header is there in every case, so the two NumberExists cases have something to collide
  // with, and the record count must stay at 1.
  db_.addHeader("SITE_1", "THE FIRST");
  const std::uint32_t settings = poppm_->recordCount();
  state_.project.clear();
  EXPECT_EQ(save(GetParam().number), GetParam().outcome);
  EXPECT_EQ(poppj_->recordCount(), 1u);
  EXPECT_EQ(poppm_->recordCount(), settings);
  // A successful save adds the date order key when it is missing, so its absence shows that the
  // refusal came before the settings were touched.
  EXPECT_FALSE(db_.hasKey(store::kDateOrder));
  EXPECT_TRUE(state_.project.isEmpty());
}

// Five blanks count as no number, just like an empty one. "SITE 1" differs from the held "SITE_1"
// as typed and collides only after its blank has become an underscore, so the search must use the
// cleaned number.
INSTANTIATE_TEST_SUITE_P(Cases, Refusal,
                         testing::Values(RefusalCase{"Empty", "", SaveOutcome::NumberMissing},
                                         RefusalCase{"Blanks", "     ", SaveOutcome::NumberMissing},
                                         RefusalCase{"Held", "SITE_1", SaveOutcome::NumberExists},
                                         RefusalCase{"HeldOnceCleaned", "SITE 1",
                                                     SaveOutcome::NumberExists}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(ProjectHeader, WithoutDefaultsTheHeaderStartsBlank) {
  ASSERT_EQ(save("SITE1"), SaveOutcome::Saved);
  EXPECT_EQ(poppj_->text(store::fields::LOGO), "");
  EXPECT_FALSE(poppj_->logical(store::fields::FLAG));
}

TEST_F(ProjectHeader, TheFirstVisibleDefaultsRecordCarriesItsLogoOver) {
  makeDefaults([](engine::Table& defaults) {
    defaults.appendBlank();
    defaults.replace({{store::fields::LOGO, std::string("deleted logo")},
                      {store::fields::PROJECTNO, std::string("OLD")}});
    // Deleted records are hidden by the engine setting that ProjectDatabase switches on, so the
    // second record becomes the first visible one.
    defaults.deleteRecord();
    defaults.appendBlank();
    // The length is given explicitly: B, M, two control bytes, a blank and the seven letters of
    // "picture" make 12 bytes, all of which must arrive unchanged.
    defaults.replace({{store::fields::LOGO, std::string("BM\x01\x02 picture", 12)},
                      {store::fields::FLAG, true},
                      {store::fields::PROJECTNO, std::string("DEFAULT")},
                      {store::fields::PROJTITLE, std::string("DEFAULT TITLE")}});
    defaults.appendBlank();
    defaults.replace(store::fields::LOGO, std::string("third logo"));
  });
  ASSERT_EQ(save("SITE1", "NEW TITLE"), SaveOutcome::Saved);
  EXPECT_EQ(poppj_->text(store::fields::LOGO), std::string("BM\x01\x02 picture", 12));
  EXPECT_TRUE(poppj_->logical(store::fields::FLAG));
  // The defaults record has a number and a title of its own, and the ones being saved must replace
  // both.
  EXPECT_EQ(poppj_->text(store::fields::PROJECTNO), "SITE1     ");
  EXPECT_EQ(store::trimmed(poppj_->text(store::fields::PROJTITLE)), "NEW TITLE");
}

TEST_F(ProjectHeader, ADefaultsTableWithoutVisibleRecordsGivesABlankHeader) {
  makeDefaults([](engine::Table& defaults) {
    defaults.appendBlank();
    defaults.replace(store::fields::LOGO, std::string("deleted logo"));
    defaults.deleteRecord();
  });
  ASSERT_EQ(save("SITE1"), SaveOutcome::Saved);
  EXPECT_EQ(poppj_->text(store::fields::LOGO), "");
}

TEST_F(ProjectHeader, ADefaultsFieldOfAnotherTypeIsNotCopied) {
  // Built by hand rather than with makeDefaults, because LOGO must have a type other than the
  // header's while FLAG keeps the matching one. Only the mismatched field may be left out of the
  // copy.
  auto defaults =
      engine::Table::create(store::nativePath(db_.defaults() + QStringLiteral("POPPJ.DBF")),
                            {{.name = "LOGO", .type = engine::FieldType::Character, .length = 20},
                             {.name = "FLAG", .type = engine::FieldType::Logical}});
  defaults->appendBlank();
  defaults->replace({{"LOGO", std::string("not a picture")}, {"FLAG", true}});
  // Releases the table before the save looks for it.
  defaults.reset();
  ASSERT_EQ(save("SITE1"), SaveOutcome::Saved);
  EXPECT_EQ(poppj_->text(store::fields::LOGO), "");
  EXPECT_TRUE(poppj_->logical(store::fields::FLAG));
}

}  // namespace
