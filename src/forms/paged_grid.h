#pragma once
// A read-only grid over a PagedGridModel: whole rows selected, one at a time, both scroll
// bars, no row header. The page holds as many rows as the grid shows; the arrow and page
// keys, the wheel and the vertical scroll bar turn the page with the table's cursor, Home and
// End go to the first and last record. The
// highlighted row is the table's current record: moving it moves the table (and emits
// currentRecordChanged); showCurrentRecord() follows the table after others moved it.
// Gaining the focus chooses no row of its own (at the end of the table none is highlighted).
// Turning the page takes the focus first, so that an input being left is done with first.
// The vertical scroll bar pageBar() is the owner's to place beside the grid (the view's own
// would scroll inside the page); its thumb stands at the top on the first page, at the bottom
// on the last and in the middle between, and dragging it to an end shows that end.
// With showScrollBarsAsNeeded() the page bar is shown only while the rows fill more than one
// page, and the horizontal bar only while the columns do not fit.

#include <QTableView>

class QHBoxLayout;
class QScrollBar;

namespace voltrell::forms {

class PagedGridModel;

class PagedGrid : public QTableView {
  Q_OBJECT
 public:
  explicit PagedGrid(const QString& objectName, QWidget* parent = nullptr);

  void setGridModel(PagedGridModel* model);
  PagedGridModel* gridModel() const { return model_; }
  QScrollBar* pageBar() const { return pageBar_; }
  void showScrollBarsAsNeeded();
  // Highlights the table's current record, turning the page to it (no row when at the end).
  void showCurrentRecord();
  // Reads the page again (after writes or a change of order), then shows the current record.
  void refresh();

 signals:
  void currentRecordChanged();

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void rowChosen(int row);
  // Turns the page with `turn` and makes the record on `row` of the new page current.
  void turnPage(const std::function<void()>& turn, int row);
  void pageBarAction(int action);
  void updatePageBar();
  void fitPageToView();

  PagedGridModel* model_ = nullptr;
  QScrollBar* pageBar_;
  bool following_ = false;
  bool barsAsNeeded_ = false;
};

// A row of the grid (stretched) with its page bar at its right.
QHBoxLayout* gridBesidePageBar(PagedGrid* grid);

}  // namespace voltrell::forms
