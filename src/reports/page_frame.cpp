/*
 * Measures and paints what the pages of a report share, a heading block above the body and a
 * footer line below it. The constructor fixes the scale and the page rectangle once, and later
 * positions are worked out in those device units. The height functions and paint rely on the same
 * fonts, logo box and gaps, so a change on one side needs the same change on the other, or the
 * body would overlap the heading or footer.
 */
#include "reports/page_frame.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>

#include "common/date_text.h"

namespace voltrell::reports {
namespace {

constexpr double kProjectPoints = 9;
constexpr double kTitlePoints = 15;
constexpr double kDetailPoints = 8.5;
constexpr double kFooterPoints = 7.5;
constexpr double kLogoHeightMm = 18;
constexpr double kLogoWidthMm = 45;
constexpr double kGapMm = 2.5;

// The logo's size within its box, keeping its proportions.
QSizeF logoSize(const QImage& logo, const QSizeF& box) {
  // The default QSizeF has negative sides, so without a logo paint sees an empty size and the text
  // height wins the maximum in headingHeight.
  if (logo.isNull()) return {};
  // Small logos are enlarged too: in the 45 by 18 mm box a 400 by 100 image becomes 45 by 11.25
  // mm, a square one 18 by 18 mm.
  return QSizeF(logo.size()).scaled(box, Qt::KeepAspectRatio);
}

}  // namespace

QFont reportFont(double points, bool bold) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

double lineHeight(const QFont& font, QPaintDevice& device) {
  return QFontMetricsF(font, &device).height();
}

QFont tableFont(double points, bool bold) {
  QFont font = reportFont(points, bold);
  font.setStretch(QFont::Condensed);
  return font;
}

PageFrame::PageFrame(QPagedPaintDevice& device, ReportHeading heading, engine::Date printed)
    : device_(device), heading_(std::move(heading)), printed_(printed) {
  const int dpi = device.logicalDpiX();
  // At 300 dpi one millimetre is about 11.8 units.
  unitsPerMm_ = dpi / 25.4;
  const QRect paint = device.pageLayout().paintRectPixels(dpi);
  page_ = QRectF(0, 0, paint.width(), paint.height());
}

double PageFrame::headingHeight() const {
  double text = lineHeight(reportFont(kProjectPoints), device_) +
                lineHeight(reportFont(kTitlePoints, true), device_) +
                heading_.details.size() * lineHeight(reportFont(kDetailPoints), device_);
  const double logo = logoSize(heading_.logo, QSizeF(mm(kLogoWidthMm), mm(kLogoHeightMm))).height();
  // One gap lies between the content and the rule, the other between the rule and the body.
  return std::max(text, logo) + mm(kGapMm) * 2;
}

double PageFrame::footerHeight() const {
  return lineHeight(reportFont(kFooterPoints), device_) + mm(kGapMm) * 2;
}

QRectF PageFrame::body() const { return page_.adjusted(0, headingHeight(), 0, -footerHeight()); }

void PageFrame::paint(QPainter& painter, int number, int pages) const {
  painter.save();
  double left = 0;
  const QSizeF logo = logoSize(heading_.logo, QSizeF(mm(kLogoWidthMm), mm(kLogoHeightMm)));
  if (!logo.isEmpty()) {
    painter.drawImage(QRectF(QPointF(0, 0), logo), heading_.logo);
    left = logo.width() + mm(4);
  }
  const double width = page_.width() - left;
  double top = 0;
  // Paints one line and moves down by its height. Long text is cut with an ellipsis, not wrapped,
  // because headingHeight allows one line per text.
  auto line = [&](const QFont& font, const QString& text) {
    painter.setFont(font);
    const double height = lineHeight(font, device_);
    const QFontMetricsF metrics(font, &device_);
    painter.drawText(QRectF(left, top, width, height), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(text, Qt::ElideRight, width));
    top += height;
  };
  line(reportFont(kProjectPoints), heading_.project);
  line(reportFont(kTitlePoints, true), heading_.title);
  for (const QString& detail : heading_.details) line(reportFont(kDetailPoints), detail);

  QPen rule(Qt::black);
  rule.setWidthF(mm(0.3));
  painter.setPen(rule);
  const double headingBottom = headingHeight() - mm(kGapMm);
  painter.drawLine(QPointF(0, headingBottom), QPointF(page_.width(), headingBottom));
  const double footerTop = page_.height() - footerHeight() + mm(kGapMm);
  painter.drawLine(QPointF(0, footerTop), QPointF(page_.width(), footerTop));

  painter.setPen(Qt::black);
  const QFont footer = reportFont(kFooterPoints);
  painter.setFont(footer);
  // The text starts 1 mm below the rule, which leaves 1.5 mm of the lower gap under it.
  const QRectF footerLine(0, footerTop + mm(1), page_.width(), lineHeight(footer, device_));
  painter.drawText(footerLine, Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Printed %1").arg(common::formatDate(printed_)));
  painter.drawText(footerLine, Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("Page %1 of %2").arg(number).arg(pages));
  painter.restore();
}

}  // namespace voltrell::reports
