#pragma once
// MENUPROJ, the project menu ("Select Database"), in one of two states decided at each
// activation: a new database (number and title editable, only Save and Quit usable) or an
// existing project (fields read-only; Edit, Select and Quit). POPPJ of the data folder stays
// open while the window is; POPPM is the folder's parameter table.

#include <QString>
#include <memory>

#include "engine/table.h"
#include "forms/form_window.h"
#include "forms/window_entry.h"

class QPushButton;

namespace voltrell::forms {
class TextBox;
}

namespace voltrell::projects {

class ProjectMenuWindow : public forms::FormWindow {
  Q_OBJECT
 public:
  // Opens the project's header from the folder and shows the first activation.
  ProjectMenuWindow(common::RunState& state, store::DataFolder& folder,
                    const forms::Navigator& windows, QWidget* parent);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void activate();
  void showExistingProject();
  void showNewDatabase();
  void save();
  void edit();
  void select();
  void quit();

  common::RunState& state_;
  store::DataFolder& folder_;
  const forms::Navigator& windows_;
  std::unique_ptr<engine::Table> poppj_;
  bool modified_ = false;
  forms::TextBox* number_;
  forms::TextBox* title_;
  QPushButton* add_;
  QPushButton* edit_;
  QPushButton* select_;
};

// Shows the project menu and waits; afterwards `project` is empty unless a project was
// selected or applied.
void MENUPROJ(common::RunState& state, store::DataFolder& folder, const forms::Navigator& windows,
              QWidget* parent);

}  // namespace voltrell::projects
