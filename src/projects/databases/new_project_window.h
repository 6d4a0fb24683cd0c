#pragma once
// NEWPROJ, the new-database window opened by the picker's Add: appends an entry for a new
// database in a sub-folder of `base_path` (choice 1), sends the user back to type one into
// the list (choice 2), or adds every database below a folder (choice 3). Its outcome is left
// in `option`: 0 cancelled, 1 entry appended, 2 manual entry, 3 folder search ran.

#include "forms/form_window.h"
#include "shell/state/run_state.h"

class QLabel;
class QPushButton;

namespace voltrell::forms {
class OptionGroup;
class TextBox;
}  // namespace voltrell::forms

namespace voltrell::projects {

class DatabaseList;

class NewProjectWindow : public forms::FormWindow {
  Q_OBJECT
 public:
  NewProjectWindow(shell::RunState& state, DatabaseList& list, QWidget* parent = nullptr);

 private:
  void buildInputs();
  void applyChoice(int choice);
  void leaveSubDir();
  void chooseFolder();
  void select();
  void createEntry();
  void searchFolder();

  shell::RunState& state_;
  DatabaseList& list_;
  forms::OptionGroup* option_ = nullptr;
  QLabel* explain_ = nullptr;
  forms::TextBox* subDir_ = nullptr;
  forms::TextBox* desc_ = nullptr;
  forms::TextBox* dataPath_ = nullptr;
  QPushButton* getDataPath_ = nullptr;
  QPushButton* select_ = nullptr;
};

}  // namespace voltrell::projects
