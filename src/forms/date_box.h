#pragma once
// A date input in the date order in force: "dd/mm/yyyy" or "mm/dd/yyyy" typed over a fixed
// "  /  /    " shape; the empty date shows blank. A two-digit year rolls over at 60.

#include <initializer_list>
#include <optional>

#include "engine/date.h"
#include "forms/text_box.h"

namespace voltrell::forms {

class DateBox : public TextBox {
  Q_OBJECT
 public:
  explicit DateBox(const QString& objectName, QWidget* parent = nullptr);

  // The date typed, the empty date for a blank box, or nothing when the text is no date.
  std::optional<engine::Date> date() const;
  void setDate(engine::Date date);
};

// Before a save: the first of the boxes whose text is no date is refused with a warning
// titled "Invalid Date" and takes the focus; returns whether one was refused.
bool refuseInvalidDate(std::initializer_list<DateBox*> boxes);

}  // namespace voltrell::forms
