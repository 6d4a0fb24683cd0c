#pragma once
// A read-only model of the rows on screen of a large table, in the table's current order:
// it holds only the records of the one page shown (their number set by the view), found by a
// block walk of the order from the page's first record (engine/tag_walk.h), so that opening,
// paging, going to the last row and following a found record cost one page whatever the
// table's size.
// It moves the table's one cursor to read and always puts it back where it was. Engine
// failures propagate to the caller (every change of page is a user's action).

#include <QAbstractTableModel>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/codepage.h"
#include "engine/table.h"
#include "engine/tag_walk.h"
#include "forms/grid_column.h"

namespace voltrell::forms {

class PagedGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  PagedGridModel(engine::Table& table, std::vector<GridColumn> columns, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  engine::Table& table() const { return table_; }
  // How many rows the page holds (at least 1); the page is read again from its first record.
  void setPageRows(int rows);
  int pageRows() const { return pageRows_; }
  // Reads the page again from its first record (after writes or a change of order); a first
  // record gone from the order gives the page that starts after it.
  void reload();
  // The row of the table's current record, turning the page to it when it is off the page;
  // nothing at the end of the table.
  std::optional<int> showCurrentRecord();
  // Turns the page by `rows` (negative: back), stopping at the first and the last page.
  void scrollBy(int rows);
  void showFirst();
  void showLast();
  bool atFirst() const { return atFirst_; }
  bool atLast() const { return atLast_; }
  void makeRowCurrent(int row);
  // The column whose header is drawn in blue (the active order); -1 for none.
  void setHighlightedColumn(int column);
  // Records the model has read so far, to find or to show rows.
  std::uint64_t rowsRead() const { return rowsRead_; }

 private:
  enum class Start { First, Last, At };
  // Fills the page starting at `recno` (Start::At), the first or the last record; a page
  // that would run past the end starts earlier so that it is full.
  void fill(Start start, std::uint32_t recno = 0);
  // Up to `count` records of the walk from its start on, leaving out `except`.
  std::vector<std::uint32_t> take(engine::TagWalk& walk, std::size_t count, std::uint32_t except);
  void readTexts();

  engine::Table& table_;
  std::vector<GridColumn> columns_;
  engine::CodePage codePage_;
  int pageRows_ = 20;
  int highlighted_ = -1;
  std::vector<std::uint32_t> recnos_;
  std::vector<QStringList> texts_;
  bool atFirst_ = true;
  bool atLast_ = true;
  std::uint64_t rowsRead_ = 0;
};

}  // namespace voltrell::forms
