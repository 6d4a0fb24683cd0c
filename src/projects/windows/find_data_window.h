#pragma once
// FINDDATA, the picker's find window: looks up an entry of the database list by its
// description ("Starts", "Ends" or "Contains" the typed text). On a match it closes with
// that entry current; otherwise the entry current before stays current.

#include "forms/form_window.h"

namespace voltrell::forms {
class OptionGroup;
class TextBox;
}  // namespace voltrell::forms

namespace voltrell::projects {

class DatabaseList;
enum class SearchStart;

class FindDataWindow : public forms::FormWindow {
  Q_OBJECT
 public:
  FindDataWindow(DatabaseList& list, QWidget* parent);

 private:
  void search(SearchStart start);

  DatabaseList& list_;
  forms::TextBox* desc_ = nullptr;
  forms::OptionGroup* option_ = nullptr;
};

// Shows FINDDATA; true when it closed on a matching entry, which is then current.
bool FINDDATA(DatabaseList& list, QWidget* parent);

}  // namespace voltrell::projects
