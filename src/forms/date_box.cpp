#include "forms/date_box.h"

#include "common/date_text.h"

namespace voltrell::forms {

DateBox::DateBox(const QString& objectName, QWidget* parent)
    : TextBox(objectName, BoxOptions{.digitsOnly = false, .maxLength = 10}, parent) {
  setInputMask(QStringLiteral("99/99/9999"));
}

std::optional<engine::Date> DateBox::date() const { return common::parseDate(text()); }

void DateBox::setDate(engine::Date date) {
  const QString shown = common::formatDate(date);
  setText(shown.isEmpty() ? QString() : shown);
}

}  // namespace voltrell::forms
