#pragma once
// MAKETABL: runs table creation, packing and reindexing of the data folder and shows
// each step in its status boxes. Immediate mode (from the main loop) starts at once with its
// buttons hidden and closes itself at the end; manual mode waits for "Do It!" (its close
// button changes nothing) and ends the program with a request to restart. The work runs as
// long work (forms/long_work.h): the window stays painted and its boxes change as it goes.

#include <QHash>

#include "forms/form_window.h"
#include "forms/window_entry.h"
#include "store/table_creation.h"

class QLineEdit;
class QPushButton;

namespace voltrell::store {

enum class TableCreationMode {
  Immediate,  // from the main loop: starts at once and closes itself at the end
  Manual,     // waits for "Do It!" and ends the program with a request to restart
};

class MakeTablesWindow : public forms::FormWindow, public CreationProgress {
  Q_OBJECT
 public:
  // The mode is held in `doitnow` while the window lives (true: immediate).
  MakeTablesWindow(common::RunState& state, DataFolder& folder, TableCreationMode mode,
                   QWidget* parent);

  // Called from the work's thread too: the texts are posted to the window.
  void status(const QString& text) override;
  void box(const QString& box, const QString& text) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void doIt();
  void finish();

  common::RunState& state_;
  DataFolder& folder_;
  QHash<QString, QLineEdit*> boxes_;
  QPushButton* doIt_;
  QPushButton* close_;
  bool started_ = false;
};

// Shows MAKETABL in the given mode.
void MAKETABL(common::RunState& state, DataFolder& folder, TableCreationMode mode, QWidget* parent);

}  // namespace voltrell::store
