/*
 * Keeps the highlighted row and the table's current record in step in both directions. A row
 * change made in the view goes through rowChosen(), which moves the record and then emits the
 * signal. showCurrentRecord() goes the other way and sets following_ meanwhile, so that its own
 * change of row does not move the record again.
 */
#include "forms/grid.h"

#include <QHeaderView>
#include <QItemSelectionModel>

#include "forms/failure.h"
#include "forms/table_grid_model.h"

namespace voltrell::forms {

Grid::Grid(const QString& objectName, QWidget* parent) : QTableView(parent) {
  setObjectName(objectName);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setSortingEnabled(false);
  setWordWrap(false);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Every row gets the same height: a font 16 pixels high gives rows of 22.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
}

void Grid::setGridModel(TableGridModel* model) {
  model_ = model;
  setModel(model);
  // Connected after setModel(), which gives the view a new selection model; a connection made
  // earlier would listen to the old one.
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            if (!following_ && current.isValid()) rowChosen(current.row());
          });
}

QModelIndex Grid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  if (model_ == nullptr || (action != MoveHome && action != MoveEnd)) {
    return QTableView::moveCursor(action, modifiers);
  }
  // Rows are found as they are needed: the last one is known once every row is.
  if (action == MoveEnd) {
    while (model_->canFetchMore({})) model_->fetchMore({});
  }
  const int rows = model_->rowCount();
  if (rows == 0) return {};
  // Without a current cell the column is -1, which max() turns into the first column.
  return model_->index(action == MoveHome ? 0 : rows - 1, std::max(currentIndex().column(), 0));
}

void Grid::rowChosen(int row) {
  guardAs(objectName() + QStringLiteral(".AfterRowColChange"), [this, row] {
    model_->makeRowCurrent(row);
    emit currentRecordChanged();
  });
}

void Grid::showCurrentRecord() {
  if (model_ == nullptr) return;
  const std::optional<int> row = model_->rowOfCurrentRecord();
  following_ = true;
  if (row) {
    const QModelIndex index = model_->index(*row, std::max(currentIndex().column(), 0));
    selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
  } else {
    selectionModel()->clear();
  }
  following_ = false;
}

void Grid::refresh() {
  if (model_ == nullptr) return;
  // The record may stand on another row after the reload, so the highlight is looked up afresh.
  model_->reload();
  showCurrentRecord();
}

}  // namespace voltrell::forms
