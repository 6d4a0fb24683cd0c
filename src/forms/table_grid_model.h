#pragma once
// A read-only table model over an engine table's cursor, in the table's current order with
// deleted records hidden as the engine hides them. Rows are found and read only as the view
// needs them: opening a grid over 100,000 records reads one batch of rows and the rows painted.
// The model moves the table's one cursor to read, and always puts it back where it was.
// The owner calls reload() after writes or a change of order. A read failure while painting
// is handed to the failure handler once, after the paint, never thrown through the event loop.

#include <QAbstractTableModel>
#include <QCache>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/codepage.h"
#include "engine/table.h"

namespace voltrell::forms {

struct GridColumn {
  QString header;
  QString field;
  bool boldHeader = false;
  // Text of the column for the current record; empty: the field shown by its type.
  std::function<QString(engine::Table&)> text;
};

// The text of a column for the table's current record, and its header's data for a role
// (bold per column, blue when highlighted); shared by the grid models.
QString gridColumnText(engine::Table& table, const GridColumn& column, engine::CodePage page);
QVariant gridHeaderData(const GridColumn& column, bool highlighted, int role);

class TableGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  TableGridModel(engine::Table& table, std::vector<GridColumn> columns, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

  engine::Table& table() const { return table_; }
  // Forgets every row and finds the first batch again.
  void reload();
  // The row of the record the table stands on (finding rows as far as needed); nothing at
  // the end of the table or when the record is not listed.
  std::optional<int> rowOfCurrentRecord();
  void makeRowCurrent(int row);
  // The column whose header is drawn in blue (the active order); -1 for none.
  void setHighlightedColumn(int column);
  // Records the model has read so far, to find rows or to show them.
  std::uint64_t rowsRead() const { return rowsRead_; }

  static constexpr int kBatch = 100;

 private:
  struct Position {
    std::uint32_t recno = 0;
    bool eof = false;
    bool bof = false;
  };
  Position remember() const;
  void restore(const Position& position) const;
  // The records of the next `count` rows after those known, in the table's order.
  std::vector<std::uint32_t> findRows(std::size_t count);
  void appendRows(const std::vector<std::uint32_t>& recnos);
  void fetchBatch();
  const QStringList& rowTexts(int row) const;
  void reportLater(const std::exception_ptr& failure) const;

  engine::Table& table_;
  std::vector<GridColumn> columns_;
  engine::CodePage codePage_;
  int highlighted_ = -1;
  mutable std::vector<std::uint32_t> recnos_;
  mutable std::unordered_map<std::uint32_t, int> rowOfRecno_;
  mutable bool complete_ = false;
  mutable QCache<int, QStringList> texts_{2000};
  mutable std::uint64_t rowsRead_ = 0;
  mutable bool failureReported_ = false;
};

}  // namespace voltrell::forms
