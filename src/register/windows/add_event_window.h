#pragma once
// ADDEVENT, "Add Test Result": a further test of the register's current appliance, opened from
// the test list. The appliance's details (serial number and manufacturer locked) and the test
// panel, its results and tester taken from the list's selected row; "Save  & Return" stores
// the details, then the test in POPEVENT and the working copy, and closes.

#include "forms/form_window.h"
#include "forms/navigator.h"

namespace voltrell::events {
class TestPanel;
}

namespace voltrell::registers {

class ApplianceFields;

class AddEventWindow : public forms::FormWindow {
  Q_OBJECT
 public:
  AddEventWindow(common::RunState& state, const forms::RegisterTables& tables,
                 engine::Table& copy, QWidget* parent);

 private:
  void save();

  common::RunState& state_;
  const forms::RegisterTables& tables_;
  engine::Table& copy_;
  ApplianceFields* fields_;
  events::TestPanel* panel_;
};

void ADDEVENT(common::RunState& state, store::DataFolder& folder,
              const forms::RegisterTables& tables, engine::Table& copy, QWidget* parent);

}  // namespace voltrell::registers
