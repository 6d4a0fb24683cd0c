/*
 * Shows an appliance's tests in a grid and lets the user add, edit or delete them. The grid's
 * model, the button handlers and the windows opened from here share one Table, the working copy,
 * and its current record is the selected row. Each action ends in redrawList, which refreshes the
 * grid and sets the buttons to suit the row the copy then stands on, unless the program is ending.
 */
#include "events/windows/test_list_window.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/run_state.h"
#include "events/test_deletion.h"
#include "forms/end_of_program.h"
#include "forms/failure.h"
#include "forms/paged_grid.h"
#include "forms/paged_grid_model.h"
#include "forms/window_parts.h"
#include "store/data_folder.h"
#include "store/schema.h"

namespace voltrell::events {
namespace {

// "Other" comes before "Load / Operation" here, unlike the test panel's numbering.
std::vector<forms::GridColumn> testColumns() {
  namespace f = store::fields;
  const auto column = [](const char* header, const char* field) {
    return forms::GridColumn{QString::fromLatin1(header), QString::fromLatin1(field), false, {}};
  };
  return {column("Date", f::EDATE),
          column("Register Ref No.", f::REFNO),
          column("Visual Test", f::VISUALTEST),
          column("Earth Bond Test", f::EARTHBOND),
          column("P.N. Continuity", f::CONTINUITY),
          column("Insulation", f::INSULATION),
          column("Other", f::OTHER),
          column("Load / Operation", f::OPERATION),
          column("Renew", f::RENEW)};
}

std::unique_ptr<engine::Table> openCopy(const QString& tempdir) {
  std::unique_ptr<engine::Table> copy =
      store::DataFolder(tempdir).open(store::TMPEVENT, engine::OpenMode::Exclusive);
  // The order set here is the one deleteSelectedTest steps back through to find the row that
  // follows a deletion.
  copy->setOrder(store::TMPEVENT);
  copy->goTop();
  return copy;
}

}  // namespace

TestListWindow::TestListWindow(common::RunState& state, store::DataFolder& folder,
                               const forms::Navigator& windows, const forms::RegisterTables& tables,
                               QWidget* parent)
    : FormWindow(QStringLiteral("listevents"), QStringLiteral("Events for ") + state.assetno,
                 parent),
      state_(state),
      folder_(folder),
      windows_(windows),
      tables_(tables),
      copy_(openCopy(state.tempdir)) {
  grid_ = new forms::PagedGrid(QStringLiteral("Grid1"), this);
  model_ = new forms::PagedGridModel(*copy_, testColumns(), this);
  grid_->setGridModel(model_);
  grid_->showScrollBarsAsNeeded();
  // Room for about ten rows at the default row height.
  grid_->setMinimumHeight(grid_->verticalHeader()->defaultSectionSize() * 10);
  // Each column as wide as its header (drawn bold) and most of its field's text, the window
  // wide enough for all nine.
  QFont bold = grid_->font();
  bold.setBold(true);
  int gridWidth = 0;
  for (int column = 0; column < model_->columnCount(); ++column) {
    // The date, reference and renewal columns are measured for 10 characters, the others for 12,
    // so long results are cut off. A header 80 pixels wide over text of 70 gives a column of 92.
    const int chars = column == 0 || column == 1 || column == 8 ? 10 : 12;
    const int header = QFontMetrics(bold).horizontalAdvance(
        model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    const int text = grid_->fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('0')));
    grid_->setColumnWidth(column, std::max(header, text) + 12);
    gridWidth += grid_->columnWidth(column);
  }
  // Moving to another row can change whether there is a row to edit or delete, so the buttons
  // follow the grid's signal.
  connect(grid_, &forms::PagedGrid::currentRecordChanged, this, [this] { enableButtons(); });
  body()->addLayout(forms::gridBesidePageBar(grid_), 1);

  addEvent_ = forms::namedButton(QStringLiteral("AddEvent"), QStringLiteral("&Add Test"), this);
  editEvent_ = forms::namedButton(QStringLiteral("EditEvent"), QStringLiteral("&Edit Test"), this);
  delete_ = forms::namedButton(QStringLiteral("Delete"), QStringLiteral("&Delete Test"), this);
  QPushButton* quit = addCloseButton(QStringLiteral("Quit"));
  auto* row = new QHBoxLayout;
  for (QPushButton* button : {addEvent_, editEvent_, delete_}) row->addWidget(button);
  row->addStretch(1);
  row->addWidget(quit);
  body()->addLayout(row);
  onClick(addEvent_, [this] { open(windows_.addEvent); });
  onClick(editEvent_, [this] { open(windows_.editEvent); });
  onClick(delete_, [this] { removeSelected(); });
  resize(gridWidth + 28, 420);
}

TestListWindow::~TestListWindow() = default;

void TestListWindow::showEvent(QShowEvent* event) {
  FormWindow::showEvent(event);
  // Runs after the base class has handled the event, and again each time the window is shown.
  forms::guardAs(QStringLiteral("listevents.Init"), [this] { redrawList(); });
}

void TestListWindow::open(const forms::TestRowEntry& window) {
  window(state_, folder_, tables_, *copy_, this);
  // Once the end of the program has been requested from inside the opened window, the list is
  // neither refreshed nor given the focus.
  if (forms::endRequested()) return;
  redrawList();
}

void TestListWindow::removeSelected() {
  // The result is not needed: when the copy stands on no row nothing is deleted, and the redraw
  // then shows the same list.
  deleteSelectedTest(tables_.events, *copy_);
  redrawList();
}

void TestListWindow::redrawList() {
  grid_->refresh();
  grid_->setFocus(Qt::OtherFocusReason);
  // Called directly as well as through the grid's signal, so the buttons are right even when the
  // refresh does not emit it.
  enableButtons();
}

void TestListWindow::enableButtons() {
  // With an empty list both edit and delete are off, while adding stays possible as long as the
  // navigator supplies a window for it.
  const bool onRow = !copy_->eof() && !copy_->bof();
  addEvent_->setEnabled(static_cast<bool>(windows_.addEvent));
  editEvent_->setEnabled(onRow && static_cast<bool>(windows_.editEvent));
  delete_->setEnabled(onRow);
}

void LISTEVENTS(common::RunState& state, store::DataFolder& folder, const forms::Navigator& windows,
                const forms::RegisterTables& tables, QWidget* parent) {
  // The window is a local object and exec() returns once it is closed, so the arguments it works
  // on outlive it; the working copy it opened is released when it is destroyed here.
  TestListWindow window(state, folder, windows, tables, parent);
  window.exec();
}

}  // namespace voltrell::events
