/*
 * Holds the record numbers and the ready texts of one page, so that data() answers without
 * touching the table. Each change of page ends in fill(), which walks the order for record numbers
 * and then reads the texts; showCurrentRecord() and scrollBy() only work out where that page is to
 * start. Cursor moves made for reading stand under a CursorKeeper, while makeRowCurrent() moves
 * the cursor for good.
 */
#include "forms/paged_grid_model.h"

#include <algorithm>

#include "common/table_place.h"

namespace voltrell::forms {
namespace {

// The table's cursor as it stood, put back when the model has read.
class CursorKeeper {
 public:
  explicit CursorKeeper(engine::Table& table) : place_(table) {}
  ~CursorKeeper() {
    try {
      place_.restore();
    } catch (...) {  // the read that failed is the one reported
    }
  }
  CursorKeeper(const CursorKeeper&) = delete;
  CursorKeeper& operator=(const CursorKeeper&) = delete;

 private:
  common::TablePlace place_;
};

}  // namespace

PagedGridModel::PagedGridModel(engine::Table& table, std::vector<GridColumn> columns,
                               QObject* parent)
    : QAbstractTableModel(parent),
      table_(table),
      columns_(std::move(columns)),
      codePage_(engine::codePageOfMark(table.codePageMark())) {
  // The first page is read at once, so the table has to be readable here; it must also outlive the
  // model, which keeps a reference.
  fill(Start::First);
}

int PagedGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(recnos_.size());
}

int PagedGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant PagedGridModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  return texts_.at(static_cast<std::size_t>(index.row())).value(index.column());
}

QVariant PagedGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  return gridHeaderData(columns_.at(static_cast<std::size_t>(section)), section == highlighted_,
                        role);
}

Qt::ItemFlags PagedGridModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void PagedGridModel::setPageRows(int rows) {
  rows = std::max(rows, 1);
  if (rows == pageRows_) return;
  pageRows_ = rows;
  reload();
}

void PagedGridModel::reload() {
  if (recnos_.empty()) {
    fill(Start::First);
  } else {
    fill(Start::At, recnos_.front());
  }
}

std::optional<int> PagedGridModel::showCurrentRecord() {
  if (table_.eof() || table_.bof()) return std::nullopt;
  const std::uint32_t current = table_.recno();
  auto on = std::find(recnos_.begin(), recnos_.end(), current);
  if (on == recnos_.end()) {
    if (!recnos_.empty() && !atLast_) {
      // One step below the page (a key press, a new record after the last row): turn by one.
      const CursorKeeper keeper(table_);
      table_.go(recnos_.back());
      table_.skip(1);
      ++rowsRead_;
      if (!table_.eof() && table_.recno() == current) {
        // With the records 11 to 30 of the order on the page and the 31st current, the page
        // becomes 12 to 31 and the highlight stays at the bottom instead of jumping to the top.
        fill(Start::At, recnos_.at(std::min<std::size_t>(1, recnos_.size() - 1)));
      } else {
        fill(Start::At, current);
      }
    } else {
      fill(Start::At, current);
    }
    on = std::find(recnos_.begin(), recnos_.end(), current);
    if (on == recnos_.end()) return std::nullopt;  // a record the order does not list
  }
  return static_cast<int>(on - recnos_.begin());
}

void PagedGridModel::scrollBy(int rows) {
  if (recnos_.empty() || rows == 0) return;
  std::uint32_t start = recnos_.front();
  {
    const CursorKeeper keeper(table_);
    // With 50 records and 20 rows, a page from the 21st moved by 20 starts at the 41st, and fill()
    // brings it back to 31 to 50. A step past either end shows the page at that end.
    table_.go(start);
    table_.skip(rows);
    ++rowsRead_;
    if (table_.eof()) {
      fill(Start::Last);
      return;
    }
    if (table_.bof()) {
      fill(Start::First);
      return;
    }
    start = table_.recno();
  }
  fill(Start::At, start);
}

void PagedGridModel::showFirst() { fill(Start::First); }

void PagedGridModel::showLast() { fill(Start::Last); }

void PagedGridModel::makeRowCurrent(int row) {
  if (row < 0 || row >= rowCount()) return;
  table_.go(recnos_.at(static_cast<std::size_t>(row)));
}

void PagedGridModel::setHighlightedColumn(int column) {
  highlighted_ = column;
  emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

std::vector<std::uint32_t> PagedGridModel::take(engine::TagWalk& walk, std::size_t count,
                                                std::uint32_t except) {
  std::vector<std::uint32_t> recnos;
  // One more than still needed is asked for, since the record left out may be among them. The
  // inner loop stops at count, and the outer one asks again until the walk ends.
  while (recnos.size() < count && walk.next(count - recnos.size() + 1)) {
    for (const std::uint32_t recno : walk.recnos()) {
      if (recno == except || recnos.size() == count) continue;
      ++rowsRead_;
      recnos.push_back(recno);
    }
  }
  return recnos;
}

void PagedGridModel::fill(Start start, std::uint32_t recno) {
  // Each way out below ends the reset begun here; a failure leaves an empty page rather than
  // record numbers without texts.
  beginResetModel();
  recnos_.clear();
  texts_.clear();
  try {
    const std::string order = table_.order();
    const auto size = static_cast<std::size_t>(pageRows_);
    // The page from its first record on, and one record more to know whether it is the last.
    if (start != Start::Last) {
      engine::TagWalk forward(table_, order);
      // A record now hidden (deleted) or left out of the order starts the page after it.
      if (start == Start::At) forward.fromRecord(recno);
      recnos_ = take(forward, size + 1, 0);
      // Asked for 21 records on a page of 20, a walk that gives 20 or fewer has reached the end.
      atLast_ = recnos_.size() <= size;
      recnos_.resize(std::min(recnos_.size(), size));
    } else {
      atLast_ = true;
    }
    // A short page is completed with the records before it, and one more tells whether it
    // is the first.
    engine::TagWalk backward(table_, order, false);
    if (!recnos_.empty()) backward.fromRecord(recnos_.front());
    const std::uint32_t front = recnos_.empty() ? 0 : recnos_.front();
    // Starting at the 41st of 50 records, 10 are found and 11 asked for before them; all 11 come,
    // so this is not the first page, and the nearest 10 make it 31 to 50. A full page asks for
    // just one. The front record is left out because the backward walk starts on it.
    std::vector<std::uint32_t> before = take(backward, size - recnos_.size() + 1, front);
    atFirst_ = before.size() <= size - recnos_.size();
    before.resize(std::min(before.size(), size - recnos_.size()));
    // The backward walk gave the nearest record first, so they go in reversed.
    recnos_.insert(recnos_.begin(), before.rbegin(), before.rend());
    // readTexts() moves the cursor from record to record; the keeper puts it back before the reset
    // ends and views read again.
    const CursorKeeper keeper(table_);
    readTexts();
  } catch (...) {
    recnos_.clear();
    texts_.clear();
    endResetModel();
    throw;
  }
  endResetModel();
}

void PagedGridModel::readTexts() {
  // Row for row texts_ has to match recnos_, since data() reads the one and makeRowCurrent() the
  // other.
  for (const std::uint32_t recno : recnos_) {
    table_.go(recno);
    ++rowsRead_;
    QStringList texts;
    for (const GridColumn& column : columns_)
      texts.append(gridColumnText(table_, column, codePage_));
    texts_.push_back(std::move(texts));
  }
}

}  // namespace voltrell::forms
