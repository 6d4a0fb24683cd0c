#pragma once
// ZIPLOC, "Location of ZAPZIP Program": shows zippath and zipexe, lets the user choose the
// zip program (or any program that takes the same arguments) with the file chooser, and
// stores the choice in the run-wide state and the settings file on Save. The close button
// leaves both as they were.

#include <QString>
#include <functional>

#include "forms/form_window.h"
#include "forms/window_entry.h"

class QLineEdit;

namespace voltrell::backup {

// Rewrites the workstation's settings file from the run-wide state.
using SettingsWriter = std::function<void(const common::RunState& state)>;

class ZipLocationWindow : public forms::FormWindow {
  Q_OBJECT
 public:
  ZipLocationWindow(common::RunState& state, SettingsWriter saveSettings, QWidget* parent);

 private:
  void choose();
  void save();

  common::RunState& state_;
  SettingsWriter saveSettings_;
  QLineEdit* zipPath_;
  QLineEdit* zipExe_;
};

void ZIPLOC(common::RunState& state, const SettingsWriter& saveSettings, QWidget* parent);

}  // namespace voltrell::backup
