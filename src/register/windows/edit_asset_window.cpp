/*
 * Corrects the register's current appliance in a modal dialog. The constructor copies the current
 * record into the shared appliance boxes once; save() reads the boxes back, has the values checked
 * and writes them only when nothing is refused. A refusal leaves the dialog open with the typed
 * text intact. The table belongs to the caller and is held by reference, so it must outlive the
 * dialog.
 */
#include "register/windows/edit_asset_window.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/table.h"
#include "forms/services/messages.h"
#include "forms/text_box.h"
#include "forms/window_parts.h"
#include "register/appliance_record.h"
#include "register/windows/appliance_fields.h"

namespace voltrell::registers {

EditAssetWindow::EditAssetWindow(const forms::RegisterTables& tables, QWidget* parent)
    : FormWindow(QStringLiteral("editasset"), QStringLiteral("Edit Appliance"), parent),
      assets_(tables.assets) {
  QLabel* title = forms::headingLabel(QStringLiteral("lblTitle"), QStringLiteral("Edit Appliance"),
                                      {.scale = 1.5}, this);
  title->setAlignment(Qt::AlignCenter);
  fields_ = new ApplianceFields(engine::codePageOfMark(assets_.codePageMark()),
                                QStringLiteral("Appliance Notes/Comments"), this);
  QPushButton* save = forms::namedButton(QStringLiteral("Save"), QStringLiteral("&Save"), this);
  QPushButton* close = addCloseButton(QStringLiteral("Quit"));
  save->setAutoDefault(false);
  save->setMinimumHeight(close->sizeHint().height());
  save->setMinimumWidth(save->sizeHint().width() + 24);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(save);
  buttons->addStretch(1);
  buttons->addWidget(close);
  body()->addWidget(title);
  body()->addWidget(fields_);
  body()->addLayout(buttons);
  onClick(save, [this] { this->save(); });

  const ApplianceDetails details = readAppliance(assets_);
  fields_->setDetails(details);
  // Locks both identity boxes. It has to come before the test below, which may open the serial
  // number again; in the other order this call would close it.
  fields_->setIdentityLocked(true);
  // A stored appliance without serial number can be completed here; with no appliance at all
  // there is nothing to complete.
  if (!assets_.eof() && details.serialNo.trimmed().isEmpty()) {
    fields_->serialNo()->setReadOnly(false);
  }
  for (forms::TextBox* identity : {fields_->serialNo(), fields_->manufact()}) {
    QFont bold = identity->font();
    bold.setBold(true);
    identity->setFont(bold);
  }
  fields_->description()->setFocus();
}

// The date check comes first because details() turns a box holding no date into an empty date,
// which would then be stored as if the user had cleared it.
void EditAssetWindow::save() {
  if (fields_->refuseInvalidDate()) return;
  const ApplianceDetails details = fields_->details();
  switch (checkEdit(details)) {
    case EditRefusal::SerialNumberMissing:
      forms::showMessage(
          QStringLiteral("You must complete the Serial No. of the Appliance (N/A will suffice)"),
          QStringLiteral("Problem"));
      // A locked box is not given the focus, since the user could not type there; the message is
      // then the only response.
      if (!fields_->serialNo()->isReadOnly()) fields_->serialNo()->setFocus();
      return;
    case EditRefusal::DescriptionMissing:
      forms::showMessage(QStringLiteral("You must complete the description of the Appliance"),
                         QStringLiteral("Problem"));
      fields_->description()->setFocus();
      return;
    case EditRefusal::None:
      updateAppliance(assets_, details);
      closeWindow(QDialog::Accepted);
      return;
  }
}

void EDITASSET(common::RunState&, store::DataFolder&, const forms::RegisterTables& tables,
               QWidget* parent) {
  // exec() returns only when the dialog is closed, so the window can live on the stack.
  EditAssetWindow window(tables, parent);
  window.exec();
}

}  // namespace voltrell::registers
