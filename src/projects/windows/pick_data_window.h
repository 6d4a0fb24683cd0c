#pragma once
// PICKDATA, the database picker: browses the database list, lets the user add, edit, delete
// and find entries, and hands the chosen data folder back in `datalocation` ("" when the
// user leaves). It works on a list that is already open; PICKDATA() opens the list first.

#include <cstdint>

#include "forms/form_window.h"
#include "forms/window_entry.h"
#include "projects/windows/new_project_window.h"

class QLabel;
class QPushButton;

namespace voltrell::forms {
class PagedGrid;
class PagedGridModel;
class TextBox;
}  // namespace voltrell::forms

namespace voltrell::projects {

class DatabaseList;

class PickDataWindow : public forms::FormWindow {
  Q_OBJECT
 public:
  PickDataWindow(common::RunState& state, DatabaseList& list, QWidget* parent);

  bool editMode() const { return editing_; }
  // What the new-database window of the last Add ended with (EntryAppended without one).
  NewDatabaseOutcome lastAddOutcome() const { return lastAdd_; }
  // What becoming active again does: version refreshed, list redrawn and focused.
  void refreshView();

 private:
  void buildHeading();
  void buildDetails();
  void buildButtons();
  void showEntry();
  void setEditMode(bool editing);
  void enableBrowseButtons();
  void closeDataPath();

  void add();
  void edit();
  void save();
  void abandon();
  void deleteEntry();
  void select();
  void find();
  void chooseFolder();
  void quit();

  common::RunState& state_;
  DatabaseList& list_;
  forms::PagedGridModel* model_ = nullptr;
  forms::PagedGrid* grid_ = nullptr;
  QLabel* version_ = nullptr;
  forms::TextBox* desc_ = nullptr;
  forms::TextBox* dataPath_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* edit_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* abort_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* select_ = nullptr;
  QPushButton* find_ = nullptr;
  QPushButton* getDataPath_ = nullptr;
  QPushButton* quit_ = nullptr;
  bool editing_ = false;
  std::uint32_t editedRecno_ = 0;
  NewDatabaseOutcome lastAdd_ = NewDatabaseOutcome::Cancelled;
};

// Opens the database list in `doclocation` and shows the picker. When the list cannot be
// had, shows why, empties `datalocation` and requests the end of the program.
void PICKDATA(common::RunState& state, QWidget* parent);

}  // namespace voltrell::projects
