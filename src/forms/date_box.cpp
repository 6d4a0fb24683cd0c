/*
 * Puts a digit mask on a TextBox and converts its text to and from a date through the common date
 * functions.
 */
#include "forms/date_box.h"

#include "common/date_text.h"
#include "forms/services/messages.h"

namespace voltrell::forms {

DateBox::DateBox(const QString& objectName, QWidget* parent)
    : TextBox(objectName, BoxOptions{.digitsOnly = false, .maxLength = 10}, parent) {
  // The mask is ten characters long, matching maxLength.
  setInputMask(QStringLiteral("99/99/9999"));
}

std::optional<engine::Date> DateBox::date() const { return common::parseDate(text()); }

void DateBox::setDate(engine::Date date) {
  const QString shown = common::formatDate(date);
  setText(shown.isEmpty() ? QString() : shown);
}

bool refuseInvalidDate(std::initializer_list<DateBox*> boxes) {
  for (DateBox* box : boxes) {
    // A blank box passes, since the empty date is still a value; only a missing one is refused.
    if (box->date()) continue;
    showMessage(QStringLiteral("Please enter a valid date or leave it blank"),
                QStringLiteral("Invalid Date"));
    box->setFocus();
    return true;
  }
  return false;
}

}  // namespace voltrell::forms
