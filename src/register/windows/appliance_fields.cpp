/*
 * Builds the boxes of an appliance and carries their contents to and from ApplianceDetails. The
 * serial number and manufacturer lie outside detailsArea_, so a window can hide the details and
 * keep those two in view. details() reads a date box that gives no date as an empty date, so a
 * window calls refuseInvalidDate() before it saves what details() returns.
 */
#include "register/windows/appliance_fields.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "forms/date_box.h"
#include "forms/edit_box.h"
#include "forms/text_box.h"
#include "forms/window_parts.h"

namespace voltrell::registers {
namespace {

// The length limit is the 30 characters of the stored text fields. The minimum width is measured
// as 22 capital W in the box's own font, so it grows with the font.
forms::TextBox* upperCaseBox(const char* name, engine::CodePage page, QWidget* parent) {
  auto* box = new forms::TextBox(QString::fromLatin1(name),
                                 {.upperCase = true,
                                  .selectOnEntry = true,
                                  .maxLength = kApplianceTextWidth,
                                  .codePage = page},
                                 parent);
  box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QString(22, QLatin1Char('W'))));
  return box;
}

}  // namespace

ApplianceFields::ApplianceFields(engine::CodePage page, const QString& commentsCaption,
                                 QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("ApplianceFields"));
  serialNo_ = upperCaseBox("SERIALNO", page, this);
  manufact_ = upperCaseBox("MANUFACT", page, this);
  // The boxes that follow are children of this widget, so hiding or showing it does the same to
  // them and their captions.
  detailsArea_ = new QWidget(this);
  descrip_ = upperCaseBox("Desc", page, detailsArea_);
  supplier_ = upperCaseBox("SUPPLIER", page, detailsArea_);
  acquired_ = new forms::DateBox(QStringLiteral("Acquired"), detailsArea_);
  scrapped_ = new forms::DateBox(QStringLiteral("Scrapped"), detailsArea_);
  insulation_ = upperCaseBox("InsulationClass", page, detailsArea_);
  voltage_ = upperCaseBox("Voltage", page, detailsArea_);
  rating_ = upperCaseBox("Rating", page, detailsArea_);
  comments_ = new forms::EditBox(QStringLiteral("assetCOMMENTS"), {.codePage = page}, detailsArea_);
  // Three lines of text and 12 pixels more: with a line spacing of 16 that makes 3 * 16 + 12 = 60.
  comments_->setFixedHeight(comments_->fontMetrics().lineSpacing() * 3 + 12);
  for (forms::DateBox* date : {acquired_, scrapped_}) {
    date->setFixedWidth(date->fontMetrics().horizontalAdvance(QString(12, QLatin1Char('0'))));
  }

  // This layout starts without a parent and gets its owner when it is added to the column layout
  // below.
  auto* identity = new QGridLayout;
  identity->addWidget(forms::captionLabel(QStringLiteral("Serial No."), serialNo_, this), 0, 0);
  identity->addWidget(serialNo_, 0, 1);
  identity->addWidget(forms::captionLabel(QStringLiteral("Manufacturer"), manufact_, this), 0, 2);
  identity->addWidget(manufact_, 0, 3);
  // The box columns take the spare width and the captions keep theirs.
  identity->setColumnStretch(1, 1);
  identity->setColumnStretch(3, 1);

  auto* grid = new QGridLayout(detailsArea_);
  grid->setContentsMargins(0, 0, 0, 0);
  // The column given is the caption's and the box goes into the next one, so pairs start at 0 and
  // 2: Supplier has its caption in column 2 and its box in column 3.
  auto add = [&](const char* caption, QWidget* box, int row, int column) {
    grid->addWidget(forms::captionLabel(QString::fromLatin1(caption), box, detailsArea_), row,
                    column);
    grid->addWidget(box, row, column + 1);
  };
  add("Description", descrip_, 0, 0);
  add("Supplier", supplier_, 0, 2);
  add("Acquired", acquired_, 1, 0);
  add("Scrapped", scrapped_, 1, 2);
  add("Insulation Class", insulation_, 2, 0);
  add("Voltage", voltage_, 2, 2);
  add("Rating", rating_, 3, 0);
  // The comments span the four columns, in rows 4 and 5 below the pairs, which end in row 3.
  grid->addWidget(forms::captionLabel(commentsCaption, comments_, detailsArea_), 4, 0, 1, 4);
  grid->addWidget(comments_, 5, 0, 1, 4);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);

  // A layout gives no room to a hidden widget, so with detailsArea_ hidden the window can shrink
  // to the identity row.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addLayout(identity);
  column->addWidget(detailsArea_);
}

// Texts are returned as the boxes hold them, untrimmed, so a caller testing for an empty entry has
// to trim first.
ApplianceDetails ApplianceFields::details() const {
  return {
      .serialNo = serialNo_->text(),
      .manufact = manufact_->text(),
      .descrip = descrip_->text(),
      .supplier = supplier_->text(),
      .acquired = acquired_->date().value_or(engine::Date()),
      .scrapped = scrapped_->date().value_or(engine::Date()),
      .insulation = insulation_->text(),
      .voltage = voltage_->text(),
      .rating = rating_->text(),
      .comments = comments_->toPlainText(),
  };
}

// This overwrites each box, so default-constructed details clear them, and anything typed that
// must survive has to be put into details beforehand.
void ApplianceFields::setDetails(const ApplianceDetails& details) {
  serialNo_->setText(details.serialNo);
  manufact_->setText(details.manufact);
  descrip_->setText(details.descrip);
  supplier_->setText(details.supplier);
  acquired_->setDate(details.acquired);
  scrapped_->setDate(details.scrapped);
  insulation_->setText(details.insulation);
  voltage_->setText(details.voltage);
  rating_->setText(details.rating);
  comments_->setPlainText(details.comments);
}

bool ApplianceFields::refuseInvalidDate() const {
  return forms::refuseInvalidDate({acquired_, scrapped_});
}

// Read-only boxes, unlike disabled ones, still let the text be selected and copied, and details()
// goes on returning it.
void ApplianceFields::setIdentityLocked(bool locked) {
  serialNo_->setReadOnly(locked);
  manufact_->setReadOnly(locked);
}

}  // namespace voltrell::registers
