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
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setSortingEnabled(false);
  setWordWrap(false);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
}

void Grid::setGridModel(TableGridModel* model) {
  model_ = model;
  setModel(model);
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            if (!following_ && current.isValid()) rowChosen(current.row());
          });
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
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    scrollTo(index);
  } else {
    selectionModel()->clear();
  }
  following_ = false;
}

void Grid::refresh() {
  if (model_ == nullptr) return;
  model_->reload();
  showCurrentRecord();
}

}  // namespace voltrell::forms
