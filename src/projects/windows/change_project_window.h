#pragma once
// CHANPROJ ("Change Database Number"): gives the current project a new number in every table
// of its database, held alone for the change, offers to move the data folder when its name
// holds the old number (correcting this workstation's database list after the move), and
// then ends the program, whose open project and folder are no longer valid.

#include "forms/form_window.h"
#include "forms/window_entry.h"
#include "projects/project/project_renumbering.h"

class QLineEdit;

namespace voltrell::forms {
class TextBox;
}

namespace voltrell::projects {

class ChangeProjectWindow : public forms::FormWindow {
  Q_OBJECT
 public:
  // `rename` moves the data folder (tests give one that fails).
  ChangeProjectWindow(common::RunState& state, store::DataFolder& folder, QWidget* parent,
                      FolderRename rename = renameFolder);

 private:
  void changeNumber();
  bool refusedBeforeChange(const QString& newNumber);
  void offerMove(const QString& newNumber);
  void moveFolder(const QString& proposed);
  void finish();

  common::RunState& state_;
  store::DataFolder& folder_;
  FolderRename rename_;
  forms::TextBox* jobNo_;
  QLineEdit* dataPath_;
};

// Shows the change of project number for the open database and waits.
void CHANPROJ(common::RunState& state, store::DataFolder& folder, QWidget* parent);

}  // namespace voltrell::projects
