#pragma once
// One day cell of the calendar (D1 to D35): a push button whose click and Enter or space
// select its day. It also reports what the plain button does not: a right click, the focus
// arriving by Tab or an arrow key, and the keys of the calendar's buttons (Home, Page Up,
// Page Down without Shift, Ctrl or Alt). The arrow keys move the focus to the neighbouring
// shown cell of the grid.

#include <QPushButton>
#include <functional>

namespace voltrell::calendar {

class DayCell : public QPushButton {
  Q_OBJECT
 public:
  DayCell(int cell, QWidget* parent);

  int cell() const { return cell_; }  // 1 to 35
  std::function<void()> onRightClick;
  std::function<void()> onFocusByKey;
  // A calendar key pressed on the cell; true when it was one.
  std::function<bool(int key)> onCalendarKey;
  // The cell numbered `cell` when it is shown, else nothing; for the arrow keys.
  std::function<DayCell*(int cell)> cellAt;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  int cell_;
};

}  // namespace voltrell::calendar
