#pragma once
// ADDEVENT ("Add Test Result") and EDITEVENT ("Edit Test Result"), opened from the test list on
// the register's current appliance: its details (serial number and manufacturer locked) and
// the test panel. Adding starts from the results and tester of the list's selected row and
// today's defaults, and closes after every save; editing starts from the selected test, and a
// refused save keeps it open. "Save  & Return" stores the details first, then the test in
// POPEVENT and the working copy.

#include "events/test_record.h"
#include "forms/form_window.h"
#include "forms/navigator.h"

namespace voltrell::events {
class TestPanel;
}

namespace voltrell::registers {

class ApplianceFields;

enum class TestEventUse { Add, Edit };

class TestEventWindow : public forms::FormWindow {
  Q_OBJECT
 public:
  TestEventWindow(TestEventUse use, common::RunState& state, const forms::RegisterTables& tables,
                  engine::Table& copy, QWidget* parent);

 private:
  void save();
  void saveAdded();
  void saveEdited();

  TestEventUse use_;
  common::RunState& state_;
  const forms::RegisterTables& tables_;
  engine::Table& copy_;
  engine::Date openingDate_;
  ApplianceFields* fields_;
  events::TestPanel* panel_;
};

void ADDEVENT(common::RunState& state, store::DataFolder& folder,
              const forms::RegisterTables& tables, engine::Table& copy, QWidget* parent);
void EDITEVENT(common::RunState& state, store::DataFolder& folder,
               const forms::RegisterTables& tables, engine::Table& copy, QWidget* parent);

}  // namespace voltrell::registers
