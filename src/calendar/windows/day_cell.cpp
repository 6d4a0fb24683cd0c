/*
 * Sorts one day cell's input into what the plain button handles and what goes out through the
 * callbacks, each of which is tested before use because it may be unset. An arrow key ties two
 * cells together: keyPressEvent focuses the neighbour that cellAt supplies, and the neighbour's
 * own focusInEvent then reports the arrival.
 */
#include "calendar/windows/day_cell.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace voltrell::calendar {
namespace {

constexpr int kColumns = 7;

// The cell an arrow key points at from `cell`, or 0 for another key.
int arrowTarget(int key, int cell) {
  switch (key) {
    case Qt::Key_Left:
      return cell - 1;
    case Qt::Key_Right:
      return cell + 1;
    case Qt::Key_Up:
      // A grid row holds seven cells, so from cell 10 Up gives 3 and Down gives 17.
      return cell - kColumns;
    case Qt::Key_Down:
      return cell + kColumns;
    default:
      return 0;
  }
}

}  // namespace

DayCell::DayCell(int cell, QWidget* parent) : QPushButton(parent), cell_(cell) {
  setObjectName(QStringLiteral("D%1").arg(cell));
  setAutoDefault(false);
}

void DayCell::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    event->accept();
    if (onRightClick) onRightClick();
    return;
  }
  QPushButton::mousePressEvent(event);
}

void DayCell::keyPressEvent(QKeyEvent* event) {
  const int target = arrowTarget(event->key(), cell_);
  if (target != 0) {
    // The Tab reason makes the neighbour's focusInEvent count this as focus by key; with
    // setFocus's default reason onFocusByKey would not run. The key is accepted even when there is
    // no neighbour, so the focus then stays here.
    if (DayCell* next = cellAt ? cellAt(target) : nullptr) next->setFocus(Qt::TabFocusReason);
    event->accept();
    return;
  }
  if (event->modifiers() == Qt::NoModifier && onCalendarKey && onCalendarKey(event->key())) {
    event->accept();
    return;
  }
  QPushButton::keyPressEvent(event);
}

void DayCell::focusInEvent(QFocusEvent* event) {
  QPushButton::focusInEvent(event);
  const bool byKey =
      event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
  if (byKey && cell_ != 1 && onFocusByKey) onFocusByKey();
}

}  // namespace voltrell::calendar
