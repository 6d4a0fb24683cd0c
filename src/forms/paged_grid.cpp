/*
 * Shows one page of records at a time and keeps the highlighted row and the table's cursor on the
 * same record. Page turns by key, wheel and page bar all go through turnPage(), which refills the
 * model, moves the cursor to a row of the new page and highlights it. A row picked inside the page
 * goes through the selection model to rowChosen() instead. The flag following_ is set while the
 * grid itself moves the highlight, so that this is not taken for a choice.
 */
#include "forms/paged_grid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QWheelEvent>

#include "forms/failure.h"
#include "forms/paged_grid_model.h"

namespace voltrell::forms {
namespace {

constexpr int kBarEnd = 2;  // thumb positions: 0 first page, 1 between, 2 last page
constexpr int kWheelRows = 3;

}  // namespace

PagedGrid::PagedGrid(const QString& objectName, QWidget* parent)
    : QTableView(parent), pageBar_(new QScrollBar(Qt::Vertical, this)) {
  setObjectName(objectName);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSortingEnabled(false);
  setWordWrap(false);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  pageBar_->setObjectName(objectName + QStringLiteral("PageBar"));
  pageBar_->setRange(0, kBarEnd);
  pageBar_->setPageStep(1);
  pageBar_->setFocusPolicy(Qt::NoFocus);
  // actionTriggered comes after the slider position has moved but before the value follows, so the
  // updatePageBar() at the end of pageBarAction() decides where the thumb rests.
  connect(pageBar_, &QScrollBar::actionTriggered, this,
          [this](int action) { pageBarAction(action); });
}

void PagedGrid::setGridModel(PagedGridModel* model) {
  model_ = model;
  setModel(model);
  // setModel() gives the view a new selection model, so the connection has to come after it.
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            if (!following_ && current.isValid()) rowChosen(current.row());
          });
  fitPageToView();
  updatePageBar();
}

void PagedGrid::showScrollBarsAsNeeded() {
  barsAsNeeded_ = true;
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  updatePageBar();
}

// The signal follows the cursor move inside the same guard, so listeners are not called when the
// move throws.
void PagedGrid::rowChosen(int row) {
  guardAs(objectName() + QStringLiteral(".AfterRowColChange"), [this, row] {
    model_->makeRowCurrent(row);
    emit currentRecordChanged();
  });
}

void PagedGrid::showCurrentRecord() {
  if (model_ == nullptr) return;
  // The model may turn its page here and may throw, so it is asked before following_ is set;
  // otherwise the flag could stay on and rows picked later would be ignored.
  const std::optional<int> row = model_->showCurrentRecord();
  following_ = true;
  if (row) {
    // A page just refilled has no current index, and the column -1 of an invalid one becomes 0.
    const QModelIndex index = model_->index(*row, std::max(currentIndex().column(), 0));
    selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  } else {
    selectionModel()->clear();
  }
  following_ = false;
  updatePageBar();
}

void PagedGrid::refresh() {
  if (model_ == nullptr) return;
  model_->reload();
  showCurrentRecord();
}

void PagedGrid::turnPage(const std::function<void()>& turn, int row) {
  // The input being left (by the wheel or the scroll bar, which take no focus) finishes with
  // the record it showed before the page turns.
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  guardAs(objectName() + QStringLiteral(".Scrolled"), [&] {
    turn();
    if (model_->rowCount() == 0) return;
    // The new page may be shorter than the row asked for: with 12 records, row 20 becomes 11.
    model_->makeRowCurrent(std::clamp(row, 0, model_->rowCount() - 1));
    showCurrentRecord();
    emit currentRecordChanged();
  });
}

QModelIndex PagedGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  if (model_ == nullptr || model_->rowCount() == 0)
    return QTableView::moveCursor(action, modifiers);
  const int row = currentIndex().row();
  const int last = model_->rowCount() - 1;
  const int rows = model_->pageRows();
  switch (action) {
    case MoveUp:
      // Inside the page Qt moves the highlight and rowChosen() then moves the table; from the top
      // row, or with none current, the page turns.
      if (row > 0) break;
      if (!model_->atFirst()) turnPage([this] { model_->scrollBy(-1); }, 0);
      return currentIndex();
    case MoveDown:
      if (row < last) break;
      // On a page of 20 the last row is 19: the page starts one record later and the next record
      // comes in on row 19.
      if (!model_->atLast()) turnPage([this] { model_->scrollBy(1); }, last);
      return currentIndex();
    case MovePageUp:
      turnPage([this, rows] { model_->scrollBy(-rows); }, row);
      return currentIndex();
    case MovePageDown:
      turnPage([this, rows] { model_->scrollBy(rows); }, row);
      return currentIndex();
    case MoveHome:
    case MoveEnd:
      // Rows are chosen whole: Home and End go to the first and last record, with or without Ctrl.
      if (action == MoveHome) {
        turnPage([this] { model_->showFirst(); }, 0);
      } else {
        // The row given is one past the end of a full page; turnPage() clamps it to the last
        // record.
        turnPage([this] { model_->showLast(); }, rows);
      }
      return currentIndex();
    default:
      break;
  }
  return QTableView::moveCursor(action, modifiers);
}

void PagedGrid::wheelEvent(QWheelEvent* event) {
  if (model_ == nullptr) return;
  // Qt reports 120 for one usual wheel notch: 240 gives 2 steps, and scrollBy(-6) goes back six
  // records.
  const int steps = event->angleDelta().y() / 120;
  if (steps == 0) return;
  const int row = std::max(currentIndex().row(), 0);
  turnPage([this, steps] { model_->scrollBy(-steps * kWheelRows); }, row);
  event->accept();
}

void PagedGrid::pageBarAction(int action) {
  if (model_ == nullptr) return;
  const int row = std::max(currentIndex().row(), 0);
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
      turnPage([this] { model_->scrollBy(1); }, row);
      break;
    case QAbstractSlider::SliderSingleStepSub:
      turnPage([this] { model_->scrollBy(-1); }, row);
      break;
    case QAbstractSlider::SliderPageStepAdd:
      turnPage([this] { model_->scrollBy(model_->pageRows()); }, row);
      break;
    case QAbstractSlider::SliderPageStepSub:
      turnPage([this] { model_->scrollBy(-model_->pageRows()); }, row);
      break;
    case QAbstractSlider::SliderToMinimum:
      turnPage([this] { model_->showFirst(); }, 0);
      break;
    case QAbstractSlider::SliderToMaximum:
      turnPage([this] { model_->showLast(); }, model_->pageRows());
      break;
    case QAbstractSlider::SliderMove:
      if (pageBar_->sliderPosition() == 0) turnPage([this] { model_->showFirst(); }, 0);
      if (pageBar_->sliderPosition() == kBarEnd) {
        turnPage([this] { model_->showLast(); }, model_->pageRows());
      }
      break;
    default:
      break;
  }
  // A step down from the middle has put the slider at 2; this returns it to 1 unless the last page
  // was reached.
  updatePageBar();
}

void PagedGrid::updatePageBar() {
  if (model_ == nullptr) return;
  // Placing the thumb is not a user's move, so listeners of the bar are not told.
  const QSignalBlocker blocker(pageBar_);
  const bool onePage = model_->atFirst() && model_->atLast();
  pageBar_->setEnabled(!onePage);
  if (barsAsNeeded_) pageBar_->setVisible(!onePage);
  pageBar_->setValue(model_->atFirst() ? 0 : model_->atLast() ? kBarEnd : 1);
}

void PagedGrid::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  fitPageToView();
}

void PagedGrid::focusInEvent(QFocusEvent* event) {
  // The view would make its first row current when none is, moving the table off its end.
  const QModelIndex before = currentIndex();
  // Keeps a row that Qt picks from reaching rowChosen() before it is taken back.
  following_ = true;
  QTableView::focusInEvent(event);
  if (currentIndex() != before) {
    if (before.isValid()) {
      selectionModel()->setCurrentIndex(
          before, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
      selectionModel()->clear();
    }
  }
  following_ = false;
}

void PagedGrid::fitPageToView() {
  if (model_ == nullptr) return;
  const int rowHeight = std::max(verticalHeader()->defaultSectionSize(), 1);
  // Only whole rows count: 405 pixels at 20 a row give 20, and a view lower than one row still
  // gets 1.
  const int rows = std::max(viewport()->height() / rowHeight, 1);
  if (rows == model_->pageRows()) return;
  guardAs(objectName() + QStringLiteral(".Resize"), [this, rows] {
    model_->setPageRows(rows);
    showCurrentRecord();
  });
}

// The layout has no parent yet: the caller installs it, and the page bar, until then a child of
// the grid, moves to the widget that gets the layout.
QHBoxLayout* gridBesidePageBar(PagedGrid* grid) {
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  row->addWidget(grid, 1);
  row->addWidget(grid->pageBar());
  return row;
}

}  // namespace voltrell::forms
