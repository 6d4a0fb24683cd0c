/*
 * Runs the add window as two states over one set of controls: the compact one asks for the serial
 * number and manufacturer, the full one shows the details and the test panel. more() looks the
 * pair up and goes to the full state; save() stores the appliance, then its test, and either
 * closes with the number or goes back to compact. The look-ups move the register's own table, so
 * quit() restores the place taken at construction, while save and return leaves the saved
 * appliance current.
 */
#include "register/windows/add_asset_window.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/clock.h"
#include "engine/table.h"
#include "events/reference_numbers.h"
#include "events/test_record.h"
#include "events/windows/test_panel.h"
#include "forms/services/messages.h"
#include "forms/text_box.h"
#include "forms/window_parts.h"
#include "register/appliance_record.h"
#include "register/windows/appliance_fields.h"
#include "store/field_text.h"
#include "store/schema.h"

namespace voltrell::registers {

AddAssetWindow::AddAssetWindow(const forms::RegisterTables& tables, QWidget* parent)
    : FormWindow(QStringLiteral("addasset"), QStringLiteral("Add Appliance / Test Result"), parent),
      tables_(tables),
      opening_(tables.assets) {
  const engine::CodePage page = engine::codePageOfMark(tables_.assets.codePageMark());
  fields_ = new ApplianceFields(page, QStringLiteral("Appliance Notes / Comments"), this);
  panel_ = new events::TestPanel(page, this);
  more_ = forms::namedButton(QStringLiteral("More"), QStringLiteral("&More..."), this);
  save_ = forms::namedButton(QStringLiteral("Save"), QStringLiteral("&Save  && Return"), this);
  continue_ =
      forms::namedButton(QStringLiteral("Continue"), QStringLiteral("Save && &Continue"), this);
  quit1_ = addCloseButton(QStringLiteral("Quit1"), [this] { quit(); });
  quit2_ = addCloseButton(QStringLiteral("Quit2"), [this] { quit(); });
  for (QPushButton* button : {more_, save_, continue_}) {
    // A QDialog can press an auto-default button when Enter is typed in a box; switching that off
    // keeps Enter from saving by accident.
    button->setAutoDefault(false);
    button->setMinimumHeight(quit1_->sizeHint().height());
    button->setMinimumWidth(button->sizeHint().width() + 24);
  }
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(more_);
  buttons->addWidget(save_);
  buttons->addWidget(continue_);
  buttons->addStretch(1);
  buttons->addWidget(quit1_);
  buttons->addWidget(quit2_);
  body()->addWidget(fields_);
  body()->addWidget(panel_);
  body()->addLayout(buttons);
  onClick(more_, [this] { more(); });
  onClick(save_, [this] { save(true); });
  onClick(continue_, [this] { save(false); });

  const engine::Table& assets = tables_.assets;
  // The window opens with the identity of the register's current appliance; its other details stay
  // empty until more() has looked it up.
  ApplianceDetails start;
  start.serialNo = store::fieldText(assets, store::fields::SERIALNO);
  start.manufact = store::fieldText(assets, store::fields::MANUFACT);
  fields_->setDetails(start);
  // At the end of the table there is no reference to read, and that case, like a blank REFNO,
  // leads to the next free number.
  const QString refno = assets.eof() ? QString() : store::fieldText(assets, store::fields::REFNO);
  panel_->setReference(refno.trimmed().isEmpty() ? events::GETNEXTREFNO(tables_.assets) : refno);
  panel_->fillNewTestDefaults(events::lastTestResults(tables_.events), common::clock().today());
  showCompact();
  setStatus(QStringLiteral("Enter Serial No. and click on 'More...'"));
  fields_->serialNo()->setFocus();
}

void AddAssetWindow::showCompact() {
  fields_->detailsArea()->hide();
  panel_->hide();
  // There are two close buttons, one for each state: Quit1 belongs to the compact row and Quit2 to
  // the full one.
  for (QPushButton* hidden : {save_, continue_, quit2_}) hidden->hide();
  more_->show();
  quit1_->show();
  fields_->setIdentityLocked(false);
  adjustSize();
}

void AddAssetWindow::showFull() {
  fields_->detailsArea()->show();
  panel_->show();
  for (QPushButton* shown : {save_, continue_, quit2_}) shown->show();
  more_->hide();
  quit1_->hide();
  // save() looks the appliance up again by this pair, so a change made now would write the details
  // shown into a different appliance.
  fields_->setIdentityLocked(true);
  adjustSize();
}

void AddAssetWindow::more() {
  const ApplianceDetails typed = fields_->details();
  if (typed.serialNo.trimmed().isEmpty()) {
    forms::showMessage(QStringLiteral("You must complete the Serial No. to add an appliance"),
                       QStringLiteral("Complete Serial No."));
    fields_->serialNo()->setFocus();
    return;
  }
  if (typed.manufact.trimmed().isEmpty()) {
    forms::showMessage(
        QStringLiteral("You must complete the Manufacturer Name to add an appliance"),
        QStringLiteral("Complete Manufacturer Name."));
    fields_->manufact()->setFocus();
    return;
  }
  engine::Table& assets = tables_.assets;
  // A miss leaves the table past its end, so from here on the record may be read only when found
  // is true.
  const bool found = findAppliance(assets, typed.serialNo, typed.manufact);
  QString refno;
  if (found) {
    setStatus(QStringLiteral("Existing Appliance Located"));
    panel_->setHeading(QStringLiteral("Test Result"));
    refno = store::fieldText(assets, store::fields::REFNO);
  } else {
    setStatus(QStringLiteral("New Appliance Being Added"));
    panel_->setHeading(QStringLiteral("Initial Test Result"));
  }
  // A new appliance and an existing one without a reference both get a new number here.
  if (refno.trimmed().isEmpty()) refno = events::GETNEXTREFNO(assets);
  forms::showMessage(refno, QStringLiteral("Register No. Ref"), forms::MessageIcon::None);
  showFull();
  ApplianceDetails shown = found ? readAppliance(assets) : ApplianceDetails{};
  // For a new appliance the details are empty, so without these two lines the typed pair would
  // vanish from boxes that are now locked.
  shown.serialNo = typed.serialNo;
  shown.manufact = typed.manufact;
  fields_->setDetails(shown);
  // A new appliance has no number yet; save() fills it in once the record exists.
  panel_->setAssetNumber(found ? store::fieldText(assets, store::fields::CODE) : QString());
  panel_->setReference(refno);
  panel_->fillNewTestDefaults(events::lastTestResults(tables_.events), common::clock().today());
  fields_->description()->setFocus();
}

void AddAssetWindow::save(bool andReturn) {
  // The panel's dates are checked after the fields' dates have passed, so one save attempt reports
  // one of the two groups.
  if (fields_->refuseInvalidDate() || panel_->refuseInvalidDate()) return;
  const ApplianceDetails details = fields_->details();
  const events::TestValues test = panel_->values();
  const events::TestRefusal refusal = events::checkTestSave(details.descrip, test);
  if (refusal != events::TestRefusal::None) {
    panel_->showRefusal(refusal, fields_->description());
    return;
  }
  // This must come before the test is saved: a new appliance gets its number here, and the test is
  // stored under that number.
  const SavedAppliance saved = saveAppliance(tables_.assets, details, test.refno);
  panel_->setAssetNumber(saved.code);
  // Without a test date the appliance remains saved and the test alone is left out, which the
  // message tells the user.
  if (!test.edate.isEmpty()) {
    events::saveTestOfDate(tables_.events, saved.code, test);
  } else {
    forms::showMessage(QStringLiteral("No Test Date Completed, Unable to Save Test Result"),
                       QStringLiteral("Test Result NOT Saved"));
  }
  if (andReturn) {
    savedNumber_ = saved.code;
    closeWindow(QDialog::Accepted);
    return;
  }
  // savedNumber_ stays blank on this path, so a window closed later with a close button reports no
  // appliance although some were added.
  showCompact();
  if (tables_.redraw) tables_.redraw();
  fields_->serialNo()->setFocus();
}

void AddAssetWindow::quit() {
  savedNumber_ = QString(10, QLatin1Char(' '));
  // This restores the place in the table and undoes no save: appliances stored with Continue
  // remain.
  opening_.restore();
  closeWindow();
}

QString ADDASSET(common::RunState&, store::DataFolder&, const forms::RegisterTables& tables,
                 QWidget* parent) {
  // exec() returns once the window has closed, so the number read after it is final.
  AddAssetWindow window(tables, parent);
  window.exec();
  return window.savedNumber();
}

}  // namespace voltrell::registers
