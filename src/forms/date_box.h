#pragma once
// A date input in the date order in force: "dd/mm/yyyy" or "mm/dd/yyyy" typed over a fixed
// "  /  /    " shape; the empty date shows blank. A two-digit year rolls over at 60.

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

}  // namespace voltrell::forms
