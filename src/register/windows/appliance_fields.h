#pragma once
// The appliance detail boxes that the add and edit windows share, with their captions and
// input rules, laid out in two columns, and their values as ApplianceDetails.

#include <QWidget>

#include "engine/codepage.h"
#include "register/appliance_record.h"

class QLabel;

namespace voltrell::forms {
class DateBox;
class EditBox;
class TextBox;
}  // namespace voltrell::forms

namespace voltrell::registers {

class ApplianceFields : public QWidget {
  Q_OBJECT
 public:
  ApplianceFields(engine::CodePage page, const QString& commentsCaption, QWidget* parent = nullptr);

  ApplianceDetails details() const;  // a date that is no date reads as empty
  void setDetails(const ApplianceDetails& details);
  // Refuses a date box holding no date (see forms::refuseInvalidDate).
  bool refuseInvalidDate() const;
  // The serial number and manufacturer take typing or not.
  void setIdentityLocked(bool locked);

  forms::TextBox* serialNo() const { return serialNo_; }
  forms::TextBox* manufact() const { return manufact_; }
  forms::TextBox* description() const { return descrip_; }
  // Everything below the serial number and manufacturer, for the compact state to hide.
  QWidget* detailsArea() const { return detailsArea_; }

 private:
  forms::TextBox* serialNo_;
  forms::TextBox* manufact_;
  QWidget* detailsArea_;
  forms::TextBox* descrip_;
  forms::TextBox* supplier_;
  forms::DateBox* acquired_;
  forms::DateBox* scrapped_;
  forms::TextBox* insulation_;
  forms::TextBox* voltage_;
  forms::TextBox* rating_;
  forms::EditBox* comments_;
};

}  // namespace voltrell::registers
