/*
 * Adds or edits one test of the register's current appliance, with the appliance's own details
 * open for correction in the same dialog. The constructor fills the boxes and the test panel from
 * the appliance table and the working copy. save() checks the dates, then the content, and passes
 * on to saveAdded or saveEdited, which hand both sets of values to the storing functions and turn
 * the outcome into a message. The tables, the copy and the run state belong to the caller and must
 * outlive the dialog.
 */
#include "register/windows/test_event_window.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/clock.h"
#include "common/run_state.h"
#include "engine/table.h"
#include "events/reference_numbers.h"
#include "events/test_record.h"
#include "events/windows/test_panel.h"
#include "forms/services/messages.h"
#include "forms/text_box.h"
#include "forms/window_parts.h"
#include "register/test_addition.h"
#include "register/windows/appliance_fields.h"
#include "store/field_text.h"
#include "store/schema.h"

namespace voltrell::registers {

namespace {
const QString kProblem = QStringLiteral("Problem");
const QString kNoTestDate = QStringLiteral("No Test Date Completed, Unable to Save Test Result");
const QString kNotSaved = QStringLiteral("Test Result NOT Saved");
}  // namespace

TestEventWindow::TestEventWindow(TestEventUse use, common::RunState& state,
                                 const forms::RegisterTables& tables, engine::Table& copy,
                                 QWidget* parent)
    : FormWindow(
          use == TestEventUse::Add ? QStringLiteral("addevent") : QStringLiteral("editevent"),
          use == TestEventUse::Add ? QStringLiteral("Add Test Result")
                                   : QStringLiteral("Edit Test Result"),
          parent),
      use_(use),
      state_(state),
      tables_(tables),
      copy_(copy) {
  // The boxes and the test panel share one code page, taken from the appliance table's mark.
  const engine::CodePage page = engine::codePageOfMark(tables_.assets.codePageMark());
  fields_ = new ApplianceFields(page, QStringLiteral("Appliance Notes / Comments"), this);
  panel_ = new events::TestPanel(page, this);
  panel_->setHeading(QStringLiteral("Initial Test Result"));
  panel_->offerNextReference(tables_.assets);
  QPushButton* save =
      forms::namedButton(QStringLiteral("Save"), QStringLiteral("&Save  && Return"), this);
  QPushButton* quit = addCloseButton(QStringLiteral("Quit"));
  save->setAutoDefault(false);
  save->setMinimumHeight(quit->sizeHint().height());
  save->setMinimumWidth(save->sizeHint().width() + 24);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(save);
  buttons->addStretch(1);
  buttons->addWidget(quit);
  body()->addWidget(fields_);
  body()->addWidget(panel_);
  body()->addLayout(buttons);
  onClick(save, [this] { this->save(); });

  const engine::Table& assets = tables_.assets;
  fields_->setDetails(readAppliance(assets));
  fields_->setIdentityLocked(true);
  panel_->setAssetNumber(store::fieldText(assets, store::fields::CODE));
  if (use_ == TestEventUse::Edit) {
    const events::TestValues stored = events::storedTest(copy_);
    // The test's original date is kept before the user can change it. saveEdited passes it along
    // with the new values, so that a test moved from 3 May to 5 May can still be related to the
    // one dated 3 May.
    openingDate_ = stored.edate;
    panel_->setValues(stored);
  } else {
    const QString refno = store::fieldText(assets, store::fields::REFNO);
    // An appliance that already has a reference keeps it for the new test; the next number is
    // fetched only when the field is blank or holds nothing but spaces.
    panel_->setReference(refno.trimmed().isEmpty() ? events::GETNEXTREFNO(tables_.assets) : refno);
    // The earlier results come from the copy's current row, so the caller must leave the copy on
    // the selected test before opening the window.
    panel_->fillNewTestDefaults(events::resultsOf(copy_), common::clock().today());
  }
  // The box is found by its object name, so a renaming in the panel has to be repeated here. The
  // same goes for "eDATE" in saveEdited.
  panel_->findChild<QWidget*>(QStringLiteral("Refno"))->setFocus();
}

void TestEventWindow::save() {
  // The panel's dates are looked at only when the appliance's dates pass, so the user gets one
  // complaint at a time. Both checks precede the reading of values, since an invalid appliance
  // date would read as empty.
  if (fields_->refuseInvalidDate() || panel_->refuseInvalidDate()) return;
  const events::TestRefusal refusal =
      events::checkTestSave(fields_->details().descrip, panel_->values());
  if (refusal != events::TestRefusal::None) {
    // The description box is handed over because it lies outside the panel, while the content
    // check covers the description too.
    panel_->showRefusal(refusal, fields_->description());
    return;
  }
  if (use_ == TestEventUse::Add) {
    saveAdded();
  } else {
    saveEdited();
  }
}

void TestEventWindow::saveAdded() {
  const TestAddition outcome =
      saveAddedTest(tables_.assets, tables_.events, copy_, fields_->details(), panel_->values());
  // The storing function leaves the table on the appliance unless it is missing; in that case
  // there is no number to read and the earlier one stays in state_.
  if (outcome != TestAddition::ApplianceMissing) {
    state_.assetno = store::fieldText(tables_.assets, store::fields::CODE);
  }
  switch (outcome) {
    case TestAddition::Added:
      break;
    case TestAddition::NoTestDate:
      forms::showMessage(kNoTestDate, kNotSaved);
      break;
    case TestAddition::DateTaken:
      forms::showMessage(QStringLiteral("Unable to save - Test Already exists on this date"),
                         kProblem);
      break;
    case TestAddition::ApplianceMissing:
      forms::showMessage(
          QStringLiteral("This appliance no longer exists; it was deleted on another workstation"),
          kProblem);
      break;
  }
  // Reached after each of the four outcomes, so a refused test is not kept for another try: the
  // user reads the message and returns to the list.
  closeWindow(QDialog::Accepted);
}

// Only a rewritten test closes the window; the other outcomes leave the typing in place.
// openingDate_ stays as it was, so another attempt after a refused date still refers to the test
// as it was opened.
void TestEventWindow::saveEdited() {
  const TestEdit outcome = saveEditedTest(tables_.assets, tables_.events, copy_, fields_->details(),
                                          panel_->values(), openingDate_);
  if (outcome != TestEdit::ApplianceMissing) {
    state_.assetno = store::fieldText(tables_.assets, store::fields::CODE);
  }
  switch (outcome) {
    case TestEdit::Rewritten:
      closeWindow(QDialog::Accepted);
      return;
    case TestEdit::NoTestDate:
      forms::showMessage(kNoTestDate, kNotSaved);
      return;
    case TestEdit::DateTaken:
      forms::showMessage(
          QStringLiteral("Unable to save changes, a test result already exists on this date"),
          kProblem);
      panel_->findChild<QWidget*>(QStringLiteral("eDATE"))->setFocus();
      return;
    case TestEdit::TestMissing:
      forms::showMessage(
          QStringLiteral("This test no longer exists; it was deleted on another workstation"),
          kProblem);
      return;
    case TestEdit::ApplianceMissing:
      forms::showMessage(
          QStringLiteral("This appliance no longer exists; it was deleted on another workstation"),
          kProblem);
      return;
  }
}

void ADDEVENT(common::RunState& state, store::DataFolder&, const forms::RegisterTables& tables,
              engine::Table& copy, QWidget* parent) {
  TestEventWindow window(TestEventUse::Add, state, tables, copy, parent);
  window.exec();
}

void EDITEVENT(common::RunState& state, store::DataFolder&, const forms::RegisterTables& tables,
               engine::Table& copy, QWidget* parent) {
  TestEventWindow window(TestEventUse::Edit, state, tables, copy, parent);
  window.exec();
}

}  // namespace voltrell::registers
