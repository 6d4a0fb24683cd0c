#pragma once
// NEWPROJ, the new-database window opened by the picker's Add: appends an entry for a new
// database in a sub-folder of `base_path` (choice 1), sends the user back to type one into
// the list (choice 2), or adds every database below a folder (choice 3). NEWPROJ returns the
// choice the window ended with.

#include "forms/form_window.h"
#include "forms/window_entry.h"

class QLabel;
class QPushButton;

namespace voltrell::forms {
class OptionGroup;
class TextBox;
}  // namespace voltrell::forms

namespace voltrell::projects {

class DatabaseList;

// The choice the window ended with, numbered as its options.
enum class NewDatabaseOutcome {
  Cancelled = 0,       // its close button
  EntryAppended = 1,   // an entry for a new database was appended and is current
  ManualEntry = 2,     // the user completes an entry in the list by hand
  FolderSearched = 3,  // the folder search ran
};

class NewProjectWindow : public forms::FormWindow {
  Q_OBJECT
 public:
  NewProjectWindow(common::RunState& state, DatabaseList& list, QWidget* parent);

  NewDatabaseOutcome outcome() const { return outcome_; }

 private:
  void buildInputs();
  void applyChoice(int choice);
  void leaveSubDir();
  void chooseFolder();
  void select();
  void createEntry();
  void searchFolder();

  common::RunState& state_;
  DatabaseList& list_;
  forms::OptionGroup* option_ = nullptr;
  QLabel* explain_ = nullptr;
  forms::TextBox* subDir_ = nullptr;
  forms::TextBox* desc_ = nullptr;
  forms::TextBox* dataPath_ = nullptr;
  QPushButton* getDataPath_ = nullptr;
  QPushButton* select_ = nullptr;
  NewDatabaseOutcome outcome_ = NewDatabaseOutcome::Cancelled;
};

NewDatabaseOutcome NEWPROJ(common::RunState& state, DatabaseList& list, QWidget* parent);

}  // namespace voltrell::projects
