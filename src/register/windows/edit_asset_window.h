#pragma once
// EDITASSET, "Edit Appliance": corrects the details of the register's current appliance. The
// serial number and manufacturer are locked (the serial number is open only when it is blank,
// so that a record made elsewhere can be completed); the number, reference and tests are
// never touched.

#include "forms/form_window.h"
#include "forms/navigator.h"
#include "forms/window_entry.h"

namespace voltrell::registers {

class ApplianceFields;

class EditAssetWindow : public forms::FormWindow {
  Q_OBJECT
 public:
  EditAssetWindow(const forms::RegisterTables& tables, QWidget* parent);

 private:
  void save();

  engine::Table& assets_;
  ApplianceFields* fields_;
};

void EDITASSET(common::RunState& state, store::DataFolder& folder,
               const forms::RegisterTables& tables, QWidget* parent);

}  // namespace voltrell::registers
