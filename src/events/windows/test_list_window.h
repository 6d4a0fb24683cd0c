#pragma once
// LISTEVENTS, the test list of one appliance ("Events for " and its number): the working copy
// TMPEVENT, opened for this window's sole use, newest test first in a read-only grid of nine
// columns; Add Test and Edit Test (through the navigator) and Delete Test, which deletes the
// selected test from POPEVENT and the copy at once. The caller leaves the appliance's number in the
// run state's assetno and the copy filled.

#include <memory>

#include "engine/table.h"
#include "forms/form_window.h"
#include "forms/navigator.h"

class QPushButton;

namespace voltrell::forms {
class PagedGrid;
class PagedGridModel;
}  // namespace voltrell::forms

namespace voltrell::events {

class TestListWindow : public forms::FormWindow {
  Q_OBJECT
 public:
  TestListWindow(common::RunState& state, store::DataFolder& folder,
                 const forms::Navigator& windows, const forms::RegisterTables& tables,
                 QWidget* parent);
  ~TestListWindow() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Opens the add-test or edit-test window on the selected row, then shows the list again.
  void open(const forms::TestRowEntry& window);
  void removeSelected();
  void redrawList();
  void enableButtons();

  common::RunState& state_;
  store::DataFolder& folder_;
  const forms::Navigator& windows_;
  const forms::RegisterTables& tables_;
  std::unique_ptr<engine::Table> copy_;
  forms::PagedGridModel* model_ = nullptr;
  forms::PagedGrid* grid_ = nullptr;
  QPushButton* addEvent_ = nullptr;
  QPushButton* editEvent_ = nullptr;
  QPushButton* delete_ = nullptr;
};

// Shows the test list over `parent` and waits until it is closed.
void LISTEVENTS(common::RunState& state, store::DataFolder& folder, const forms::Navigator& windows,
                const forms::RegisterTables& tables, QWidget* parent);

}  // namespace voltrell::events
