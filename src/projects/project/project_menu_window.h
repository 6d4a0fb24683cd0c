#pragma once
// MENUPROJ, the project menu ("Select Database"), in one of two states decided at each
// activation: a new database (number and title editable, only Save and Quit usable) or an
// existing project (fields read-only; Edit, Select and Quit). POPPJ and POPPM of the data
// folder stay open while the window is.

#include <QString>

#include "forms/form_window.h"
#include "projects/project/project_tables.h"

class QPushButton;

namespace voltrell::common {
struct RunState;
}

namespace voltrell::forms {
struct Navigator;
class TextBox;
}  // namespace voltrell::forms

namespace voltrell::projects {

class ProjectMenuWindow : public forms::FormWindow {
  Q_OBJECT
 public:
  // Opens the project's tables from `datalocation` and shows the first activation.
  ProjectMenuWindow(common::RunState& state, const forms::Navigator& windows, QWidget* parent);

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
  const forms::Navigator& windows_;
  ProjectTables tables_;
  bool modified_ = false;
  forms::TextBox* number_;
  forms::TextBox* title_;
  QPushButton* add_;
  QPushButton* edit_;
  QPushButton* select_;
};

// Shows the project menu and waits; afterwards `project` is empty unless a project was
// selected or applied.
void MENUPROJ(common::RunState& state, const forms::Navigator& windows, QWidget* parent);

}  // namespace voltrell::projects
