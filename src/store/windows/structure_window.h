#pragma once
// STRUCTURE, the upgrade screen, in one of three states: view only (the database is newer
// than the program: `userid` becomes "U"; "Done" and "Exit System"), waiting ("Update
// Structure Now" and "Exit System") and finished ("Done" and "Exit System"). The upgrade runs
// as long work (forms/long_work.h), its texts posted to the window as it goes.

#include <string>

#include "forms/form_window.h"
#include "forms/window_entry.h"
#include "store/structure_upgrade.h"

class QPlainTextEdit;
class QLineEdit;
class QPushButton;

namespace voltrell::store {

class StructureWindow : public forms::FormWindow, public UpgradeProgress {
  Q_OBJECT
 public:
  // `storedVersion`: DESCRIP of the version record, trimmed; "" when it is absent.
  StructureWindow(common::RunState& state, DataFolder& folder, const std::string& storedVersion,
                  QWidget* parent);

  void status(const QString& text) override;
  void append(const QString& text) override;

 private:
  void updateNow();

  common::RunState& state_;
  DataFolder& folder_;
  QLineEdit* secondStatus_;
  QPlainTextEdit* text_;
  QPushButton* done_;
  QPushButton* doIt_;
  QPushButton* quit_;
};

// The structure check at each opening of a database: shows STRUCTURE when the stored
// version differs from the program's. Returns true.
bool UPDATE_STRU(common::RunState& state, DataFolder& folder, QWidget* parent);

}  // namespace voltrell::store
