#pragma once
// DATAMAKE, the ask-to-create dialog: asks whether to make a new database in the picked
// folder. "Ok - Create The New Database" sets `warning` true; "No ..." (also Esc) sets it
// false. The caller sets `warning` true before showing it.

#include "forms/form_window.h"

class QPushButton;

namespace voltrell::store {

class DataMakeWindow : public forms::FormWindow {
  Q_OBJECT
 public:
  explicit DataMakeWindow(QWidget* parent = nullptr);

 protected:
  void reject() override;  // Esc is "No"

 private:
  QPushButton* quit_;
};

// Shows DATAMAKE and returns `warning` afterwards.
bool askToCreateDatabase(QWidget* parent = nullptr);

}  // namespace voltrell::store
