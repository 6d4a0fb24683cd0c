/*
 * Draws three small pictures and offers them as icons. Each draw function hands its strokes to
 * drawn(), which sets up the pixmap and the painter; pictureIcon() passes the result to the icon
 * theme as the fallback, and the button shows what comes back.
 */
#include "forms/picture_button.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace voltrell::forms {
namespace {

constexpr int kSize = 32;

// A transparent, antialiased picture of kSize drawn by `draw`.
template <typename Draw>
QPixmap drawn(Draw draw) {
  QPixmap pixmap(kSize, kSize);
  // A new pixmap's contents are undefined, so it is cleared before drawing.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  draw(painter);
  // The painter has to let go of the pixmap before it is returned.
  painter.end();
  return pixmap;
}

QPixmap drawClose() {
  return drawn([](QPainter& painter) {
    painter.setBrush(QColor(190, 30, 30));
    painter.setPen(QPen(QColor(120, 10, 10), 1.5));
    painter.drawEllipse(QRectF(2, 2, kSize - 4, kSize - 4));
    painter.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(10, 10), QPointF(kSize - 10, kSize - 10));
    painter.drawLine(QPointF(kSize - 10, 10), QPointF(10, kSize - 10));
  });
}

QPixmap drawPreview() {
  return drawn([](QPainter& painter) {
    painter.setPen(QPen(QColor(60, 60, 60), 1.5));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(4, 2, 18, 24));
    painter.setPen(QPen(QColor(120, 120, 120), 1));
    for (int y = 7; y <= 19; y += 4) painter.drawLine(QPointF(7, y), QPointF(19, y));
    painter.setPen(QPen(QColor(20, 60, 150), 3, Qt::SolidLine, Qt::RoundCap));
    // Partly see-through, so that the lines of the page still show under the lens.
    painter.setBrush(QColor(200, 225, 255, 180));
    painter.drawEllipse(QPointF(19, 18), 6.5, 6.5);
    painter.drawLine(QPointF(24, 23), QPointF(29, 29));
  });
}

QPixmap drawCalendar() {
  return drawn([](QPainter& painter) {
    painter.setPen(QPen(QColor(60, 60, 60), 1.5));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(3, 5, 26, 24));
    // The frame's pen of 1.5 reaches 0.75 inward, so the band starts at 3.75 and is 26 - 1.5 =
    // 24.5 wide, leaving the frame whole.
    painter.fillRect(QRectF(3.75, 5.75, 24.5, 6), QColor(190, 30, 30));
    painter.setPen(QPen(QColor(90, 90, 90), 1));
    for (int row = 0; row < 3; ++row) {
      for (int column = 0; column < 4; ++column) {
        painter.drawRect(QRectF(6 + column * 5.5, 14 + row * 4.5, 3, 2.5));
      }
    }
  });
}

}  // namespace

QIcon pictureIcon(Picture picture) {
  switch (picture) {
    case Picture::Close:
      // The fallback is an argument and so is drawn on each call, whether or not the theme has the
      // icon.
      return QIcon::fromTheme(QStringLiteral("window-close"), QIcon(drawClose()));
    case Picture::Preview:
      return QIcon::fromTheme(QStringLiteral("document-print-preview"), QIcon(drawPreview()));
    case Picture::Calendar:
      return QIcon::fromTheme(QStringLiteral("x-office-calendar"), QIcon(drawCalendar()));
  }
  return {};
}

PictureButton::PictureButton(const QString& objectName, Picture picture, QWidget* parent)
    : QPushButton(parent) {
  setObjectName(objectName);
  setIcon(pictureIcon(picture));
  setIconSize(QSize(kSize, kSize));
  // Push buttons in a dialog are auto-default, so without this Enter could press the button
  // unasked.
  setAutoDefault(false);
}

}  // namespace voltrell::forms
