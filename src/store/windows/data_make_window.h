#pragma once
// DATAMAKE, the ask-to-create dialog: asks whether to make a new database in the picked
// folder. "Ok - Create The New Database" closes it accepted; "No ..." (also Esc) rejected.

#include "forms/form_window.h"
#include "forms/window_entry.h"

class QPushButton;

namespace voltrell::store {

class DataMakeWindow : public forms::FormWindow {
  Q_OBJECT
 public:
  DataMakeWindow(const common::RunState& state, QWidget* parent);

 protected:
  void reject() override;  // Esc is "No"

 private:
  QPushButton* quit_;
};

// Shows DATAMAKE; true when the user chose to create the database.
bool DATAMAKE(const common::RunState& state, QWidget* parent);

}  // namespace voltrell::store
