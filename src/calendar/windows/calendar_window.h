#pragma once
// The calendar ("calendar"): a month of day cells D1 to D35 on the selected date, coloured by
// day class, with steps by month and year, "Today", "Ok" (disabled on a day off), Quit (the
// fallback date) and a double click on a day cell choosing it. A right click on a cell marks
// or unmarks its day as a holiday in POPHOL, which the window holds open, shared, while open.

#include <QString>
#include <array>
#include <memory>
#include <optional>

#include "calendar/month_layout.h"
#include "engine/date.h"
#include "engine/table.h"
#include "forms/form_window.h"

class QLineEdit;
class QPushButton;

namespace voltrell::common {
struct RunState;
}
namespace voltrell::store {
class DataFolder;
}

namespace voltrell::calendar {

class DayCell;

class CalendarWindow : public forms::FormWindow {
  Q_OBJECT
 public:
  // `date`: nothing opens on today with today as the fallback; the empty date opens on today
  // with the empty date as the fallback; any other date opens on it and falls back to it.
  CalendarWindow(common::RunState& state, store::DataFolder& folder,
                 std::optional<engine::Date> date, QWidget* parent);
  ~CalendarWindow() override;

  engine::Date selected() const { return selected_; }
  // The date the window ended with (the fallback date until it ends otherwise).
  engine::Date result() const { return result_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void buildControls();
  void select(engine::Date date);
  void redraw();
  void clickCell(const DayCell& cell);
  void toggleHoliday(const DayCell& cell);
  bool pressForKey(int key);
  void finish(engine::Date date);
  engine::Date dayOfCell(const DayCell& cell) const;

  common::RunState& state_;
  std::unique_ptr<engine::Table> pophol_;
  engine::Date today_;
  engine::Date selected_;
  engine::Date fallback_;
  engine::Date result_;
  std::array<DayCell*, kCells> cells_{};
  QLineEdit* day_ = nullptr;
  QLineEdit* month_ = nullptr;
  QLineEdit* year_ = nullptr;
  QPushButton* todayButton_ = nullptr;
  QPushButton* nextMonth_ = nullptr;
  QPushButton* prevMonth_ = nullptr;
  QPushButton* ok_ = nullptr;
};

// Shows the calendar over `parent`, waits for it and returns its date, which it also leaves
// in the run state's `date`.
engine::Date CALENDAR(common::RunState& state, store::DataFolder& folder,
                      std::optional<engine::Date> date, QWidget* parent);

}  // namespace voltrell::calendar
