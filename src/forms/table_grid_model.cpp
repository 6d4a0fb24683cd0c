/*
 * Presents an engine table as grid rows by keeping a list of record numbers and reading a row's
 * texts when a view asks for them. findRows extends the list one batch at a time from its last
 * record, and rowTexts fills the cache from which data answers. Both move the table's single
 * cursor, so they save its position before reading and restore it after. Failures in fetchMore and
 * rowTexts go to reportLater, while those in the constructor and rowOfCurrentRecord reach the
 * caller.
 */
#include "forms/table_grid_model.h"

#include <QBrush>
#include <QFont>
#include <QTime>
#include <QTimer>
#include <exception>

#include "common/date_text.h"
#include "common/text_match.h"
#include "forms/failure.h"

namespace voltrell::forms {

// A column's own text function wins over its field. Otherwise the type of the stored value
// decides: 3.5 in a field with two decimals shows as 3.50, and a DateTime of 3,661,000
// milliseconds ends in 01:01:01. A value of a type not handled here gives an empty text.
QString gridColumnText(engine::Table& table, const GridColumn& column, engine::CodePage page) {
  if (column.text) return column.text(table);
  const std::string name = column.field.toStdString();
  const engine::Value value = table.get(name);
  if (const auto* text = std::get_if<std::string>(&value)) {
    return common::withoutTrailingBlanks(QString::fromStdString(engine::toUtf8(*text, page)))
        .toString();
  }
  if (const auto* date = std::get_if<engine::Date>(&value)) return common::formatDate(*date);
  if (const auto* logical = std::get_if<bool>(&value)) {
    return *logical ? QStringLiteral(".T.") : QStringLiteral(".F.");
  }
  if (const auto* number = std::get_if<double>(&value)) {
    return QString::number(*number, 'f', table.field(name).decimals);
  }
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return QString::number(*integer);
  if (const auto* stamp = std::get_if<engine::DateTime>(&value)) {
    return common::formatDate(stamp->date) + QLatin1Char(' ') +
           QTime::fromMSecsSinceStartOfDay(static_cast<int>(stamp->milliseconds))
               .toString(QStringLiteral("HH:mm:ss"));
  }
  return {};
}

QVariant gridHeaderData(const GridColumn& column, bool highlighted, int role) {
  switch (role) {
    case Qt::DisplayRole:
      return column.header;
    case Qt::FontRole: {
      QFont font;
      font.setBold(column.boldHeader);
      return font;
    }
    case Qt::ForegroundRole:
      return QBrush(highlighted ? QColor(0, 0, 255) : QColor(0, 0, 0));
    default:
      return {};
  }
}

TableGridModel::TableGridModel(engine::Table& table, std::vector<GridColumn> columns,
                               QObject* parent)
    : QAbstractTableModel(parent),
      table_(table),
      columns_(std::move(columns)),
      codePage_(engine::codePageOfMark(table.codePageMark())) {
  appendRows(findRows(kBatch));
}

int TableGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(recnos_.size());
}

int TableGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TableGridModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  // value() gives an empty string for a missing column, which occurs when reading the row failed
  // part way.
  return rowTexts(index.row()).value(index.column());
}

QVariant TableGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  return gridHeaderData(columns_.at(static_cast<std::size_t>(section)), section == highlighted_,
                        role);
}

Qt::ItemFlags TableGridModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

bool TableGridModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && !complete_;
}

void TableGridModel::fetchMore(const QModelIndex& parent) {
  if (!canFetchMore(parent)) return;
  try {
    fetchBatch();
  } catch (...) {
    // Marking the list complete makes canFetchMore false, so the view does not ask again and meet
    // the same failure; reload clears the mark.
    complete_ = true;
    reportLater(std::current_exception());
  }
}

void TableGridModel::fetchBatch() {
  // The rows are found before beginInsertRows, which needs their count: with 100 known and 40
  // found it announces rows 100 to 139.
  const std::vector<std::uint32_t> found = findRows(kBatch);
  if (found.empty()) return;
  beginInsertRows({}, rowCount(), rowCount() + static_cast<int>(found.size()) - 1);
  appendRows(found);
  endInsertRows();
}

void TableGridModel::reload() {
  beginResetModel();
  recnos_.clear();
  rowOfRecno_.clear();
  texts_.clear();
  complete_ = false;
  failureReported_ = false;
  appendRows(findRows(kBatch));
  endResetModel();
}

// Fetches batches until the record turns up; one in row 250 needs three in all. The loop ends
// because a batch that finds no rows also sets complete_.
std::optional<int> TableGridModel::rowOfCurrentRecord() {
  if (table_.eof() || table_.bof()) return std::nullopt;
  const std::uint32_t current = table_.recno();
  while (true) {
    if (const auto found = rowOfRecno_.find(current); found != rowOfRecno_.end()) {
      return found->second;
    }
    if (complete_) return std::nullopt;
    fetchBatch();
  }
}

// Leaves the table's cursor on the row's record, unlike the model's own reads, which put it back.
void TableGridModel::makeRowCurrent(int row) {
  if (row < 0 || row >= rowCount()) return;
  table_.go(recnos_.at(static_cast<std::size_t>(row)));
}

void TableGridModel::setHighlightedColumn(int column) {
  highlighted_ = column;
  emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

TableGridModel::Position TableGridModel::remember() const {
  return Position{table_.recno(), table_.eof(), table_.bof()};
}

// Beyond either end there is no record to go to, so the position is reached by stepping one past
// the last or first row. If the table shows no rows, the cursor is already at the end and no step
// is taken.
void TableGridModel::restore(const Position& position) const {
  if (position.eof) {
    table_.goBottom();
    if (!table_.eof()) table_.skip(1);
  } else if (position.bof) {
    table_.goTop();
    if (!table_.eof()) table_.skip(-1);
  } else {
    table_.go(position.recno);
  }
}

std::vector<std::uint32_t> TableGridModel::findRows(std::size_t count) {
  std::vector<std::uint32_t> found;
  if (complete_) return found;
  const Position saved = remember();
  if (recnos_.empty()) {
    table_.goTop();
  } else {
    // Continuing after the last known record avoids reading the earlier rows again.
    table_.go(recnos_.back());
    table_.skip(1);
  }
  while (!table_.eof() && found.size() < count) {
    ++rowsRead_;
    found.push_back(table_.recno());
    table_.skip(1);
  }
  // With exactly 100 rows the last skip already reaches the end, so the first batch completes the
  // list.
  complete_ = table_.eof();
  restore(saved);
  return found;
}

void TableGridModel::appendRows(const std::vector<std::uint32_t>& recnos) {
  for (const std::uint32_t recno : recnos) {
    // The size before push_back is the new row's number, so the map entry has to come first.
    rowOfRecno_.emplace(recno, static_cast<int>(recnos_.size()));
    recnos_.push_back(recno);
  }
}

const QStringList& TableGridModel::rowTexts(int row) const {
  if (const QStringList* cached = texts_.object(row)) return *cached;
  auto* texts = new QStringList;
  try {
    const Position saved = remember();
    table_.go(recnos_.at(static_cast<std::size_t>(row)));
    ++rowsRead_;
    for (const GridColumn& column : columns_)
      texts->append(gridColumnText(table_, column, codePage_));
    restore(saved);
  } catch (...) {
    reportLater(std::current_exception());
  }
  // The cache owns the texts and may drop them on a later insert, so the returned reference must
  // not be kept. A row that failed is cached too, with the texts read so far, and is not read
  // again on each paint.
  texts_.insert(row, texts);
  return *texts_.object(row);
}

void TableGridModel::reportLater(const std::exception_ptr& failure) const {
  if (failureReported_) return;
  failureReported_ = true;
  Failure described;
  try {
    std::rethrow_exception(failure);
  } catch (...) {
    described = describeCurrentException();
  }
  described.procedure = objectName().isEmpty() ? QStringLiteral("Grid.Paint")
                                               : objectName() + QStringLiteral(".Paint");
  // The lambda carries its own copy of the failure and nothing of the model, so it can run after
  // the model is gone.
  QTimer::singleShot(0, [described] { reportFailure(described); });
}

}  // namespace voltrell::forms
