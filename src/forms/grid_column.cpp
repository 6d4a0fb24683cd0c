/*
 * Makes the cell text and header attributes of grid columns. A column's own text function comes
 * first; otherwise the field's value is formatted by the type it holds, and a value of no type
 * handled here shows as empty text.
 */
#include "forms/grid_column.h"

#include <QBrush>
#include <QFont>
#include <QTime>

#include "common/date_text.h"
#include "common/text_match.h"

namespace voltrell::forms {

QString gridColumnText(engine::Table& table, const GridColumn& column, engine::CodePage page) {
  if (column.text) return column.text(table);
  const std::string name = column.field.toStdString();
  const engine::Value value = table.get(name);
  if (const auto* text = std::get_if<std::string>(&value)) {
    // Converted from the table's code page to UTF-8 first, since QString::fromStdString() expects
    // UTF-8.
    return common::withoutTrailingBlanks(QString::fromStdString(engine::toUtf8(*text, page)))
        .toString();
  }
  if (const auto* date = std::get_if<engine::Date>(&value)) return common::formatDate(*date);
  if (const auto* logical = std::get_if<bool>(&value)) {
    return *logical ? QStringLiteral(".T.") : QStringLiteral(".F.");
  }
  if (const auto* number = std::get_if<double>(&value)) {
    // The field's decimals fix the number of places: with 2, the value 3.5 shows as "3.50".
    return QString::number(*number, 'f', table.field(name).decimals);
  }
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return QString::number(*integer);
  if (const auto* stamp = std::get_if<engine::DateTime>(&value)) {
    // The time part counts milliseconds from midnight: 3661000 shows as "01:01:01". A whole day is
    // 86400000, which fits an int.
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
      // An invalid QVariant leaves the view its default for the role.
      return {};
  }
}

}  // namespace voltrell::forms
