#pragma once
// Run-wide settings that every input follows: the text F8 types (the start-up date, fixed
// when the program starts) and the typing mode (overtype at start; Insert toggles it for
// every input at once).

#include <QString>

namespace voltrell::forms {

struct InputSettings {
  QString startupDateText;
  bool overtype = true;
};

InputSettings& inputSettings();

}  // namespace voltrell::forms
