#pragma once
// One report page on a printer: the printable area in device units (the painter's origin at
// its top-left), millimetres in device units, the report fonts, and the frame every page of a
// report shares: the heading (logo, project, title, detail lines) and the footer (print date,
// "Page n of m"). A layout asks the frame for the body between them before it paints.

#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include "engine/date.h"

class QPainter;
class QPagedPaintDevice;

namespace voltrell::reports {

// DejaVu Sans at `points`; the condensed face for the columns of a table.
QFont reportFont(double points, bool bold = false);
QFont tableFont(double points, bool bold = false);
// The height of one line of `font` on `device`, in device units.
double lineHeight(const QFont& font, QPaintDevice& device);

struct ReportHeading {
  QImage logo;          // null: no logo
  QString project;      // project number and title, one line
  QString title;        // the report's title
  QStringList details;  // lines under the title (range, filters, appliance)
};

class PageFrame {
 public:
  PageFrame(QPagedPaintDevice& device, ReportHeading heading, engine::Date printed);

  double mm(double millimetres) const { return millimetres * unitsPerMm_; }
  QPaintDevice& device() const { return device_; }
  const QRectF& page() const { return page_; }
  // The area between the heading and the footer.
  QRectF body() const;
  // Paints the heading and the footer of page `number` (1-based) of `pages`.
  void paint(QPainter& painter, int number, int pages) const;

 private:
  double headingHeight() const;
  double footerHeight() const;

  QPaintDevice& device_;
  ReportHeading heading_;
  engine::Date printed_;
  QRectF page_;
  double unitsPerMm_ = 1;
};

}  // namespace voltrell::reports
