#pragma once
// Fixed columns across a report line. Each column takes its share of the line's width by its
// weight, less a small gap before the next one; a value longer than its column is cut with an
// ellipsis and clipped to the column, so that it never runs into its neighbour.

#include <QRectF>
#include <QString>
#include <QStringList>
#include <Qt>
#include <vector>

class QPainter;

namespace voltrell::reports {

struct ColumnSpec {
  QString caption;
  double weight = 1;
  Qt::Alignment alignment = Qt::AlignLeft;
};

class ColumnSet {
 public:
  // The columns spread over [left, left + width) with `gap` device units between them.
  ColumnSet(std::vector<ColumnSpec> columns, double left, double width, double gap);

  int size() const { return static_cast<int>(columns_.size()); }
  QRectF cell(int column, double top, double height) const;
  void paintCaptions(QPainter& painter, double top, double height) const;
  // One value per column; missing values leave their cells empty.
  void paintValues(QPainter& painter, double top, double height, const QStringList& values) const;

 private:
  std::vector<ColumnSpec> columns_;
  std::vector<double> lefts_;
  std::vector<double> widths_;
};

// Paints `text` on one line in `box`, cut with an ellipsis to the box's width and clipped to it.
void paintCut(QPainter& painter, const QRectF& box, const QString& text,
              Qt::Alignment alignment = Qt::AlignLeft);

}  // namespace voltrell::reports
