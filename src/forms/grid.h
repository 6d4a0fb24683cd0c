#pragma once
// A read-only grid over a TableGridModel: whole rows selected, one at a time, with scroll
// bars where the rows or columns do not fit and no row header. Home and End go to the first
// and last row, Page Up and Page Down a page of rows. The highlighted row is the table's
// current record: moving it moves the table (and emits currentRecordChanged);
// showCurrentRecord() follows the table after others moved it.

#include <QTableView>

namespace voltrell::forms {

class TableGridModel;

class Grid : public QTableView {
  Q_OBJECT
 public:
  explicit Grid(const QString& objectName, QWidget* parent = nullptr);

  void setGridModel(TableGridModel* model);
  TableGridModel* gridModel() const { return model_; }
  // Highlights the table's current record and scrolls to it (no row when at the end).
  void showCurrentRecord();
  // Reloads every row (after writes or a change of order), then shows the current record.
  void refresh();

 signals:
  void currentRecordChanged();

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

 private:
  void rowChosen(int row);

  TableGridModel* model_ = nullptr;
  bool following_ = false;
};

}  // namespace voltrell::forms
