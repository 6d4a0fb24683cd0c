#pragma once
// ADDASSET, "Add Appliance / Test Result": identifies an appliance by serial number and
// manufacturer in its compact state, then ("More...") shows the appliance found or a new one
// with the test panel in its full state, and saves both ("Save  & Return" closes, "Save &
// Continue" goes back to the compact state for the next appliance). Works on the register's
// open tables; when it is closed with a close button the register's appliance of its opening
// is current again.

#include <QString>

#include "common/table_place.h"
#include "forms/form_window.h"
#include "forms/navigator.h"
#include "forms/window_entry.h"

class QPushButton;

namespace voltrell::events {
class TestPanel;
}

namespace voltrell::registers {

class ApplianceFields;

class AddAssetWindow : public forms::FormWindow {
  Q_OBJECT
 public:
  AddAssetWindow(const forms::RegisterTables& tables, QWidget* parent);

  // The appliance saved by "Save  & Return"; blanks otherwise.
  const QString& savedNumber() const { return savedNumber_; }

 private:
  void showCompact();
  void showFull();
  void more();
  void save(bool andReturn);
  void quit();

  forms::RegisterTables tables_;
  common::TablePlace opening_;  // the register's appliance when the window opened
  QString savedNumber_ = QString(10, QLatin1Char(' '));
  ApplianceFields* fields_;
  events::TestPanel* panel_;
  QPushButton* more_;
  QPushButton* save_;
  QPushButton* continue_;
  QPushButton* quit1_;
  QPushButton* quit2_;
};

QString ADDASSET(common::RunState& state, store::DataFolder& folder,
                 const forms::RegisterTables& tables, QWidget* parent);

}  // namespace voltrell::registers
