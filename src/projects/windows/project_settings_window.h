#pragma once
// EDITPROJ ("Edit Database Details"): the title, report logo, working days of the week, backup
// reminder, asset ids as numbers and date order of one project. A changed logo is stored at
// once; the rest only by "Save Database Details". POPPJ is open while the window is; POPPM is
// the folder's parameter table.

#include <QString>
#include <array>
#include <memory>

#include "engine/table.h"
#include "forms/form_window.h"
#include "forms/window_entry.h"

class QLabel;
class QLineEdit;

namespace voltrell::forms {
class CheckBox;
class OptionGroup;
class TextBox;
class ToggleButton;
}  // namespace voltrell::forms

namespace voltrell::projects {

class ProjectSettingsWindow : public forms::FormWindow {
  Q_OBJECT
 public:
  // Shows the settings of the header `projectNumber`; sets `inhibitdays` to the days shown.
  ProjectSettingsWindow(common::RunState& state, store::DataFolder& folder,
                        const QString& projectNumber, QWidget* parent);

 private:
  QWidget* logoAndDaysPage();
  QWidget* labelsAndDatesPage();
  void showDay(std::size_t day);
  void showLogo();
  void changeLogo();
  void save();

  common::RunState& state_;
  store::DataFolder& folder_;
  QString number_;
  std::unique_ptr<engine::Table> poppj_;
  forms::TextBox* title_ = nullptr;
  QLabel* logo_ = nullptr;
  QLineEdit* noDays_ = nullptr;
  std::array<forms::ToggleButton*, 7> days_{};
  std::array<QLabel*, 7> dayLabels_{};
  forms::CheckBox* backupWarning_ = nullptr;
  forms::CheckBox* autoIds_ = nullptr;
  forms::OptionGroup* dateFormat_ = nullptr;
};

// Shows the settings of the project `projectNumber` and waits.
void EDITPROJ(common::RunState& state, store::DataFolder& folder, const QString& projectNumber,
              QWidget* parent);

}  // namespace voltrell::projects
