/*
 * Shows one month on a fixed set of cells and keeps a single selected date behind them. Cell
 * clicks, focus moves by key, step buttons and right clicks all go through select(), which stores
 * the date and calls redraw(). That recomputes the date fields, the cells and the Ok button from
 * the selected date, today and the open holiday table. finish() records the result and closes the
 * window, after which CALENDAR() hands that result on.
 */
#include "calendar/windows/calendar_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "calendar/day_class.h"
#include "calendar/holiday_toggle.h"
#include "calendar/windows/day_cell.h"
#include "common/clock.h"
#include "common/date_text.h"
#include "common/double_click.h"
#include "common/holiday_table.h"
#include "common/run_state.h"
#include "forms/failure.h"
#include "forms/window_parts.h"
#include "store/data_folder.h"
#include "store/schema.h"

namespace voltrell::calendar {
namespace {

constexpr int kColumns = 7;

QColor textColour(DayColour colour) {
  switch (colour) {
    case DayColour::Blue:
      return QColor(0, 0, 255);
    case DayColour::Green:
      return QColor(0, 128, 0);
    case DayColour::Red:
      return QColor(255, 0, 0);
    case DayColour::Black:
      break;
  }
  return QColor(0, 0, 0);
}

QPushButton* stepButton(const char* name, const char* caption, QWidget* parent) {
  QPushButton* button =
      forms::namedButton(QString::fromLatin1(name), QString::fromLatin1(caption), parent);
  // Keeps Enter from treating one of these buttons as the dialog's default merely because it has
  // the focus.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

CalendarWindow::CalendarWindow(common::RunState& state, store::DataFolder& folder,
                               std::optional<engine::Date> date, QWidget* parent)
    : FormWindow(QStringLiteral("calendar"), QStringLiteral("Calendar"), parent),
      state_(state),
      pophol_(folder.open(store::POPHOL)),
      today_(common::clock().today()) {
  // The selected date is never empty, because the month grid needs a real month. An empty `date`
  // therefore selects today, while fallback_ keeps it empty.
  selected_ = date && !date->isEmpty() ? *date : today_;
  fallback_ = date ? *date : today_;
  // Set in advance, so a window closed without finish() still returns the fallback.
  result_ = fallback_;
  // The controls must exist first, since redraw() writes to the fields, the cells and Ok.
  buildControls();
  redraw();
}

CalendarWindow::~CalendarWindow() = default;

void CalendarWindow::buildControls() {
  statusLine()->hide();  // the calendar has no status line
  day_ = forms::readOnlyValue(QStringLiteral("Day"), this);
  month_ = forms::readOnlyValue(QStringLiteral("Month"), this);
  year_ = forms::readOnlyValue(QStringLiteral("Year"), this);
  day_->setFixedWidth(day_->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 16);
  year_->setFixedWidth(year_->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
  auto* shown = new QHBoxLayout;
  shown->addWidget(day_);
  shown->addWidget(month_, 1);
  shown->addWidget(year_);

  auto* grid = new QGridLayout;
  grid->setSpacing(3);
  const QStringList headings = {QStringLiteral("Sun"), QStringLiteral("Mon"), QStringLiteral("Tue"),
                                QStringLiteral("Wed"), QStringLiteral("Thu"), QStringLiteral("Fri"),
                                QStringLiteral("Sat")};
  for (int column = 0; column < kColumns; ++column) {
    auto* heading = new QLabel(headings[column], this);
    heading->setAlignment(Qt::AlignCenter);
    grid->addWidget(heading, 0, column);
  }
  const int cellWidth = fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 16;
  for (int index = 0; index < kCells; ++index) {
    auto* cell = new DayCell(index + 1, this);
    cell->setFixedSize(cellWidth, cellWidth * 4 / 5);
    // Toggling writes to the table and may throw, so it runs through guardAs under a name built
    // from the cell's own.
    cell->onRightClick = [this, cell] {
      forms::guardAs(cell->objectName() + QStringLiteral(".RightClick"),
                     [this, cell] { toggleHoliday(*cell); });
    };
    cell->onFocusByKey = [this, cell] { select(dayOfCell(*cell)); };
    cell->onCalendarKey = [this](int key) { return pressForKey(key); };
    // Numbers outside 1 to 35 and hidden cells give null, so a caller never gets a cell without a
    // day.
    cell->cellAt = [this](int number) -> DayCell* {
      if (number < 1 || number > kCells) return nullptr;
      DayCell* target = cells_[number - 1];
      return target->isVisible() ? target : nullptr;
    };
    onClick(cell, [this, cell] { clickCell(*cell); });
    cells_[index] = cell;
    // Row 0 holds the headings: index 7, the eighth cell, goes to row 1 + 7 / 7 = 2, column 0.
    grid->addWidget(cell, 1 + index / kColumns, index % kColumns);
  }

  todayButton_ = stepButton("Today", "&Today", this);
  QLineEdit* tday = forms::readOnlyValue(QStringLiteral("TDAY"), this);
  tday->setText(common::formatDate(today_));
  tday->setAlignment(Qt::AlignCenter);
  nextMonth_ = stepButton("NextMonth", "&Next Month", this);
  prevMonth_ = stepButton("PrevMonth", "&Prev. Month", this);
  QPushButton* nextYear = stepButton("NextYear", "Next &Year", this);
  QPushButton* prevYear = stepButton("PrevYear", "Prev. Y&ear", this);
  auto* steps = new QVBoxLayout;
  steps->addWidget(todayButton_);
  steps->addWidget(tday);
  steps->addSpacing(8);
  for (QPushButton* button : {nextMonth_, prevMonth_, nextYear, prevYear}) {
    steps->addWidget(button);
  }
  steps->addStretch(1);
  auto* middle = new QHBoxLayout;
  middle->addLayout(grid);
  middle->addSpacing(8);
  middle->addLayout(steps);

  auto* notes = new QLabel(QStringLiteral("Use right mouse button to toggle\n'days off'."), this);
  notes->setObjectName(QStringLiteral("Notes"));
  notes->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
  ok_ = stepButton("OK", "&Ok", this);
  QPushButton* quit = addCloseButton(QStringLiteral("Quit"), [this] { finish(fallback_); });
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(notes, 1);
  bottom->addWidget(ok_);
  bottom->addWidget(quit);
  ok_->setMinimumHeight(quit->sizeHint().height());

  body()->addLayout(shown);
  body()->addLayout(middle);
  body()->addLayout(bottom);

  // today_ was read once at construction, so this button and the green day agree even if the
  // window stays open past midnight.
  onClick(todayButton_, [this] { select(today_); });
  onClick(nextMonth_, [this] { select(stepMonths(selected_, 1)); });
  onClick(prevMonth_, [this] { select(stepMonths(selected_, -1)); });
  onClick(nextYear, [this] { select(stepYears(selected_, 1)); });
  onClick(prevYear, [this] { select(stepYears(selected_, -1)); });
  onClick(ok_, [this] { finish(selected_); });
}

void CalendarWindow::showEvent(QShowEvent* event) {
  FormWindow::showEvent(event);
  // redraw() first asked for this focus in the constructor, before the window was visible, so it
  // is asked for again on showing.
  cells_[cellOfDay(selected_, selected_.day()) - 1]->setFocus(Qt::OtherFocusReason);
}

void CalendarWindow::select(engine::Date date) {
  selected_ = date;
  redraw();
}

void CalendarWindow::redraw() {
  // Enabled afresh each time, because the previously selected day may have disabled it; the loop
  // below disables it again if needed.
  ok_->setEnabled(true);
  day_->setText(QString::number(selected_.day()));
  // The C locale gives English month names whatever the workstation's language.
  month_->setText(QLocale::c().monthName(selected_.month()));
  year_->setText(QString::number(selected_.year()));
  const std::array<int, kCells> days = monthCells(selected_);
  for (int index = 0; index < kCells; ++index) {
    DayCell* cell = cells_[index];
    // A 0 is no day of the month, so the cell must be skipped before fromYmd, whose result is
    // dereferenced.
    if (days[index] == 0) {
      cell->hide();
      continue;
    }
    const engine::Date date =
        *engine::Date::fromYmd(selected_.year(), selected_.month(), days[index]);
    const DayClass look =
        classifyDay(date, today_, state_.inhibitdays, common::isHoliday(*pophol_, date));
    cell->setText(QStringLiteral("%1").arg(days[index], 2));
    QPalette palette = cell->palette();
    palette.setColor(QPalette::ButtonText, textColour(look.colour));
    cell->setPalette(palette);
    cell->show();
    // Other days off in the month do not matter to Ok; only the selected one does.
    if (date == selected_ && !look.choosable) ok_->setEnabled(false);
  }
  // Comes after the loop because the target cell may have been hidden in the month shown before.
  cells_[cellOfDay(selected_, selected_.day()) - 1]->setFocus(Qt::OtherFocusReason);
}

engine::Date CalendarWindow::dayOfCell(const DayCell& cell) const {
  // Valid only for a cell that shows a day. In a month starting on Wednesday (4), cell 10 holds
  // day 7, as 4 + 7 - 1 = 10.
  return *engine::Date::fromYmd(selected_.year(), selected_.month(),
                                monthCells(selected_)[cell.cell() - 1]);
}

void CalendarWindow::clickCell(const DayCell& cell) {
  // Selecting comes first, so a double click finishes with the day just clicked.
  select(dayOfCell(cell));
  if (common::DBLCLICK(state_.lastclickt)) finish(selected_);
}

void CalendarWindow::toggleHoliday(const DayCell& cell) {
  // Selecting first makes selected_ the clicked day, which TOGGLE then receives; it throws on an
  // empty date.
  select(dayOfCell(cell));
  TOGGLE(*pophol_, selected_);
  // The redraw inside select() ran before the write, so a second one is needed to show the new
  // colour and Ok state.
  redraw();
}

bool CalendarWindow::pressForKey(int key) {
  // Maps Home, Page Down and Page Up to their buttons; false tells the caller that the key was not
  // used here.
  QPushButton* button = key == Qt::Key_Home       ? todayButton_
                        : key == Qt::Key_PageDown ? nextMonth_
                        : key == Qt::Key_PageUp   ? prevMonth_
                                                  : nullptr;
  if (button == nullptr) return false;
  button->setFocus(Qt::OtherFocusReason);
  // click() runs the same handler as the mouse, and its redraw moves the focus from the button
  // back to the selected day's cell.
  button->click();
  return true;
}

void CalendarWindow::finish(engine::Date date) {
  // The result must be in place before closing, because CALENDAR() reads it as soon as exec()
  // returns.
  result_ = date;
  closeWindow(QDialog::Accepted);
}

engine::Date CALENDAR(common::RunState& state, store::DataFolder& folder,
                      std::optional<engine::Date> date, QWidget* parent) {
  CalendarWindow window(state, folder, date, parent);
  window.exec();
  // Written however the window ended, so after Quit the state holds the fallback, which may be the
  // empty date.
  state.date = window.result();
  return window.result();
}

}  // namespace voltrell::calendar
