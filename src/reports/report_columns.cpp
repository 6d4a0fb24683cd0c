/*
 * Divides a report line into cells by weight and paints captions and values into them. The
 * constructor works out the left edges and widths once, and both paint methods look them up by
 * column index, so values stand under their captions.
 */
#include "reports/report_columns.h"

#include <QFontMetricsF>
#include <QPainter>
#include <numeric>

namespace voltrell::reports {

ColumnSet::ColumnSet(std::vector<ColumnSpec> columns, double left, double width, double gap)
    : columns_(std::move(columns)) {
  const double total =
      std::accumulate(columns_.begin(), columns_.end(), 0.0,
                      [](double sum, const ColumnSpec& c) { return sum + c.weight; });
  double x = left;
  for (const ColumnSpec& column : columns_) {
    // Weights 1 and 3 over width 400 with gap 10 give shares 100 and 300, so widths 90 and 290.
    const double share = total > 0 ? width * column.weight / total : 0;
    lefts_.push_back(x);
    // A gap larger than the share gives width 0, and paintCut then paints nothing there.
    widths_.push_back(std::max(0.0, share - gap));
    x += share;
  }
}

QRectF ColumnSet::cell(int column, double top, double height) const {
  return QRectF(lefts_[column], top, widths_[column], height);
}

void ColumnSet::paintCaptions(QPainter& painter, double top, double height) const {
  for (int i = 0; i < size(); ++i) {
    paintCut(painter, cell(i, top, height), columns_[i].caption, columns_[i].alignment);
  }
}

void ColumnSet::paintValues(QPainter& painter, double top, double height,
                            const QStringList& values) const {
  for (int i = 0; i < size() && i < values.size(); ++i) {
    paintCut(painter, cell(i, top, height), values[i], columns_[i].alignment);
  }
}

void paintCut(QPainter& painter, const QRectF& box, const QString& text, Qt::Alignment alignment) {
  if (text.isEmpty() || box.width() <= 0) return;
  const QFontMetricsF metrics(painter.font(), painter.device());
  const QString shown = metrics.elidedText(text, Qt::ElideRight, box.width());
  painter.save();
  // IntersectClip narrows a clip the caller has set instead of replacing it.
  painter.setClipRect(box, Qt::IntersectClip);
  painter.drawText(box, alignment | Qt::AlignVCenter | Qt::TextSingleLine, shown);
  painter.restore();
}

}  // namespace voltrell::reports
