// The calendar on the offscreen platform with today fixed on Wednesday 13 March 2024 and
// "SAT,SUN," as the days off: the date it opens on and gives back, the sixth-row months,
// the colours and "Ok", the double click, the keys and the holiday toggle with slot reuse.
#include "calendar/windows/calendar_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <optional>

#include "common/clock.h"
#include "common/date_text.h"
#include "common/run_state.h"
#include "forms/testing/widget_lookup.h"
#include "projects/project/project_test_support.h"
#include "store/data_folder.h"
#include "store/schema.h"

using namespace voltrell;
using forms::child;
namespace f = store::fields;

namespace {

// The optional is dereferenced unchecked, so callers must pass a date that exists.
engine::Date ymd(int y, int m, int d) { return *engine::Date::fromYmd(y, m, d); }
const engine::Date kToday = ymd(2024, 3, 13);

}  // namespace

// Lets the optional date travel through QVariant, which addColumn and QFETCH rely on. The macro
// has to stand outside every namespace and ahead of the first use of the type.
Q_DECLARE_METATYPE(std::optional<engine::Date>)

class CalendarWindowTest : public QObject {
  Q_OBJECT

 private:
  // All of these are rebuilt by init for each test, and for each row of a data-driven one. state_
  // is shared with the window, which is why a test can read lastclickt from it after a click.
  std::unique_ptr<projects::testing::ProjectDatabase> database_;
  std::unique_ptr<store::DataFolder> folder_;
  std::unique_ptr<common::ManualClock> clock_;
  std::unique_ptr<common::ScopedClock> clockScope_;
  common::RunState state_;
  std::unique_ptr<calendar::CalendarWindow> window_;

  // Can be called again within a test: the new window is built before the assignment destroys the
  // old one. A failing QVERIFY returns from this helper only, so the calling test carries on after
  // it.
  void open(std::optional<engine::Date> date) {
    window_ = std::make_unique<calendar::CalendarWindow>(state_, *folder_, date, nullptr);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }
  // Cells are numbered along the rows, seven to a row, from D1 at the top left to D35. March 2024
  // begins on a Friday, in D6, so day 13 is in D18, and day 31 would need D36 and wraps into D1.
  QPushButton* cell(int number) const {
    return child<QPushButton>(*window_, qPrintable(QStringLiteral("D%1").arg(number)));
  }
  QPushButton* button(const char* name) const { return child<QPushButton>(*window_, name); }
  QString shown() const {
    return child<QLineEdit>(*window_, "Day")->text() + QLatin1Char(' ') +
           child<QLineEdit>(*window_, "Month")->text() + QLatin1Char(' ') +
           child<QLineEdit>(*window_, "Year")->text();
  }
  // The cell showing day `day` of the shown month.
  QPushButton* cellOfDay(int day) const {
    // Needs a window that has been shown, since isVisible is false for every cell before that.
    // Hidden cells are passed over whatever text they hold, and the text is trimmed because
    // one-digit days carry a leading space. qFatal ends the program, so no return is needed after
    // it.
    for (int number = 1; number <= 35; ++number) {
      if (cell(number)->isVisible() && cell(number)->text().trimmed().toInt() == day)
        return cell(number);
    }
    qFatal("day %d is not shown", day);
  }
  QColor colourOf(int day) const { return cellOfDay(day)->palette().color(QPalette::ButtonText); }
  // A left click at the given time of day (tenths of a second).
  void clickAt(QPushButton* target, int tenths) {
    // The manual clock stands still until it is set, so the time must be in place before the click
    // that reads it.
    clock_->setTenths(tenths);
    QTest::mouseClick(target, Qt::LeftButton);
  }
  // Leaves the clock alone, so right clicks made in a row all happen at the same tenth of a
  // second.
  void rightClick(QPushButton* target) { QTest::mouseClick(target, Qt::RightButton); }
  // Opens the table itself instead of asking the window, so it counts what was really stored.
  // Passing the empty date counts the free slots, since an unmarked holiday keeps its record with
  // the date emptied.
  int holidayRecords(engine::Date date) const {
    auto pophol = folder_->open(store::POPHOL);
    int count = 0;
    for (pophol->goTop(); !pophol->eof(); pophol->skip()) {
      if (pophol->date(f::HDATE) == date) ++count;
    }
    return count;
  }
  bool closed() const { return !window_->isVisible(); }

 private slots:
  void init() {
    database_ = std::make_unique<projects::testing::ProjectDatabase>();
    folder_ = std::make_unique<store::DataFolder>(database_->folder());
    // 36000 tenths is one o'clock in the morning. That is far from the lastclickt of 0 set below,
    // so the first click of a test cannot pass for the second half of a double click.
    clock_ = std::make_unique<common::ManualClock>(kToday, 36000);
    clockScope_ = std::make_unique<common::ScopedClock>(*clock_);
    // The date order is a setting outside this object, so it is set for each test; the TDAY text
    // 13/03/2024 depends on it.
    common::setDateOrderInForce(common::DateOrder::British);
    state_ = common::RunState();
    state_.inhibitdays = QStringLiteral("SAT,SUN,");
    state_.lastclickt = 0;
  }
  void cleanup() {
    // The window goes first because it was given the folder, and the folder goes before the
    // database whose directory it opens. The clock scope ends here while clock_ is still alive;
    // init replaces clock_ later, when no scope refers to it any more.
    window_.reset();
    clockScope_.reset();
    folder_.reset();
    database_.reset();
  }

  void theWindowShowsItsControls() {
    open(ymd(2024, 3, 15));
    QCOMPARE(window_->windowTitle(), QStringLiteral("Calendar"));
    QCOMPARE(shown(), QStringLiteral("15 March 2024"));
    QStringList headings;
    for (QLabel* label : window_->findChildren<QLabel*>()) {
      // The weekday headings are picked out by their length of three characters, which leaves out
      // longer labels such as Notes. The comparison below also fixes their order, Sunday first.
      if (label->text().size() == 3) headings << label->text();
    }
    QCOMPARE(headings,
             QStringList({QStringLiteral("Sun"), QStringLiteral("Mon"), QStringLiteral("Tue"),
                          QStringLiteral("Wed"), QStringLiteral("Thu"), QStringLiteral("Fri"),
                          QStringLiteral("Sat")}));
    QCOMPARE(child<QLineEdit>(*window_, "TDAY")->text(), QStringLiteral("13/03/2024"));
    QCOMPARE(child<QLabel>(*window_, "Notes")->text(),
             QStringLiteral("Use right mouse button to toggle\n'days off'."));
    QCOMPARE(button("Today")->text(), QStringLiteral("&Today"));
    QCOMPARE(button("NextMonth")->text(), QStringLiteral("&Next Month"));
    QCOMPARE(button("PrevMonth")->text(), QStringLiteral("&Prev. Month"));
    QCOMPARE(button("NextYear")->text(), QStringLiteral("Next &Year"));
    QCOMPARE(button("PrevYear")->text(), QStringLiteral("Prev. Y&ear"));
    QCOMPARE(button("OK")->text(), QStringLiteral("&Ok"));
    QCOMPARE(cell(6)->text(), QStringLiteral(" 1"));  // 1 March 2024 is a Friday
    QCOMPARE(window_->focusWidget(), cellOfDay(15));
  }

  // The rows separate two things that are easily confused: the day shown on opening and the date
  // given back on Escape. An empty date and a missing argument both open on today, but the first
  // gives back the empty date and the second gives back today.
  void theOpeningDateAndTheFallback_data() {
    QTest::addColumn<std::optional<engine::Date>>("argument");
    QTest::addColumn<QString>("opensOn");
    QTest::addColumn<engine::Date>("fallback");
    QTest::newRow("a date") << std::optional(ymd(2024, 3, 15)) << QStringLiteral("15 March 2024")
                            << ymd(2024, 3, 15);
    QTest::newRow("the empty date")
        << std::optional(engine::Date()) << QStringLiteral("13 March 2024") << engine::Date();
    QTest::newRow("no argument") << std::optional<engine::Date>() << QStringLiteral("13 March 2024")
                                 << kToday;
  }
  void theOpeningDateAndTheFallback() {
    QFETCH(std::optional<engine::Date>, argument);
    QFETCH(QString, opensOn);
    QFETCH(engine::Date, fallback);
    open(argument);
    QCOMPARE(shown(), opensOn);
    // The selection is moved two months on before Escape, so a result equal to the fallback cannot
    // simply be the day still selected. Only month and year are checked, because the day is 15 in
    // one row and 13 in the others.
    QTest::mouseClick(button("NextMonth"), Qt::LeftButton);
    QTest::mouseClick(button("NextMonth"), Qt::LeftButton);
    QVERIFY(shown().endsWith(QStringLiteral("May 2024")));
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    QVERIFY(closed());
    QCOMPARE(window_->result(), fallback);
  }

  void okGivesBackTheSelectedDate() {
    // Opened with the empty date, Escape would give back the empty date; Ok must give back the day
    // shown instead.
    open(engine::Date());
    QTest::mouseClick(button("OK"), Qt::LeftButton);
    QVERIFY(closed());
    QCOMPARE(window_->result(), kToday);
  }

  // Each row is a different fill of the grid. June 2024 begins on a Saturday in D7, which puts 29
  // in D35 and leaves 30 to wrap into D1. February 2026 has 28 days from a Sunday, so D1 to D28
  // hold them all and the last row is hidden.
  void theSixthRowWrapsIntoTheTopRow_data() {
    QTest::addColumn<engine::Date>("date");
    QTest::addColumn<QStringList>("topRow");
    QTest::addColumn<bool>("fifthRowShown");
    const QString hidden = QStringLiteral("-");
    QTest::newRow("March 2025")
        << ymd(2025, 3, 1)
        << QStringList{QStringLiteral("30"), QStringLiteral("31"), hidden, hidden, hidden, hidden,
                       QStringLiteral(" 1")}
        << true;
    QTest::newRow("June 2024")
        << ymd(2024, 6, 1)
        << QStringList{QStringLiteral("30"), hidden, hidden, hidden, hidden, hidden,
                       QStringLiteral(" 1")}
        << true;
    QTest::newRow("February 2026")
        << ymd(2026, 2, 1)
        << QStringList{QStringLiteral(" 1"), QStringLiteral(" 2"), QStringLiteral(" 3"),
                       QStringLiteral(" 4"), QStringLiteral(" 5"), QStringLiteral(" 6"),
                       QStringLiteral(" 7")}
        << false;
  }
  void theSixthRowWrapsIntoTheTopRow() {
    QFETCH(engine::Date, date);
    QFETCH(QStringList, topRow);
    QFETCH(bool, fifthRowShown);
    open(date);
    QStringList top;
    for (int number = 1; number <= 7; ++number)
      top << (cell(number)->isVisible() ? cell(number)->text() : QStringLiteral("-"));
    QCOMPARE(top, topRow);
    for (int number = 29; number <= 35; ++number)
      QCOMPARE(cell(number)->isVisible(), fifthRowShown);
    // Both months that show the fifth row begin on a Saturday, so day 29 falls in its last cell.
    if (fifthRowShown) QCOMPARE(cell(35)->text(), QStringLiteral("29"));
  }

  void coloursAndOkFollowTheDayClass() {
    const engine::Date holiday = ymd(2024, 3, 20);  // a Wednesday
    // The holiday is stored and the table released before the window opens, so its red colour
    // comes from the stored record and not from a toggle in the window.
    auto pophol = folder_->open(store::POPHOL);
    pophol->append({{f::HDATE, holiday}});
    pophol.reset();
    open(kToday);
    QCOMPARE(colourOf(13), QColor(0, 128, 0));  // today
    QCOMPARE(colourOf(16), QColor(0, 0, 255));  // Saturday
    QCOMPARE(colourOf(17), QColor(0, 0, 255));  // Sunday
    QCOMPARE(colourOf(14), QColor(0, 0, 0));
    QCOMPARE(colourOf(20), QColor(255, 0, 0));
    QVERIFY(button("OK")->isEnabled());
    // The three clicks are ten seconds apart, so none of them pairs into a double click and the
    // window stays open. Ok goes off for the Saturday, stays off for the holiday and comes back on
    // for the ordinary Thursday.
    clickAt(cellOfDay(16), 100);
    QCOMPARE(shown(), QStringLiteral("16 March 2024"));
    QVERIFY(!button("OK")->isEnabled());
    clickAt(cellOfDay(20), 200);
    QVERIFY(!button("OK")->isEnabled());
    clickAt(cellOfDay(21), 300);
    QVERIFY(button("OK")->isEnabled());
    QVERIFY(!closed());
  }

  void todayOnADayOffIsBlueAndAsAHolidayRed() {
    // With Wednesday as a day off, today is blue and not green. The right click then makes it a
    // holiday as well, and red wins over blue.
    state_.inhibitdays = QStringLiteral("WED,");
    open(kToday);
    QCOMPARE(colourOf(13), QColor(0, 0, 255));
    rightClick(cellOfDay(13));
    QCOMPARE(colourOf(13), QColor(255, 0, 0));
  }

  // The two rows sit on either side of the limit: a gap of 4 tenths still makes a double click, a
  // gap of 5 does not.
  void twoQuickClicksChooseTheDayOfTheSecond_data() {
    QTest::addColumn<int>("secondAfter");  // tenths after the first click
    QTest::addColumn<bool>("chosen");
    QTest::newRow("four tenths later") << 4 << true;
    QTest::newRow("five tenths later") << 5 << false;
  }
  void twoQuickClicksChooseTheDayOfTheSecond() {
    QFETCH(int, secondAfter);
    QFETCH(bool, chosen);
    open(kToday);
    // The two clicks land on different cells on purpose: the pairing depends on time alone, and
    // the day of the second click is the one selected.
    clickAt(cellOfDay(14), 1000);
    QVERIFY(!closed());
    clickAt(cellOfDay(16), 1000 + secondAfter);  // a Saturday: "Ok" is disabled on it
    QCOMPARE(closed(), chosen);
    QCOMPARE(window_->selected(), ymd(2024, 3, 16));
    if (chosen) QCOMPARE(window_->result(), ymd(2024, 3, 16));
    // The time of the latest click is kept whether or not it completed a double click, so a third
    // click would be measured from the second.
    QCOMPARE(state_.lastclickt, 1000 + secondAfter);
  }

  // Return and Space each count as a click on the focused cell, and the two may be mixed. They
  // come 3 tenths apart here, within the limit.
  void enterTwiceQuicklyChoosesTheFocusedDay() {
    open(kToday);
    clock_->setTenths(2000);
    QTest::keyClick(window_->focusWidget(), Qt::Key_Return);
    QVERIFY(!closed());
    clock_->setTenths(2003);
    QTest::keyClick(window_->focusWidget(), Qt::Key_Space);
    QVERIFY(closed());
    QCOMPARE(window_->result(), kToday);
  }

  // Each step starts from the result of the one before, so the order matters. A lowered day is not
  // raised again: 29 February 2024 goes back a year to 28 February 2023, and forward again to 28
  // February 2024, not to the 29th.
  void stepsKeepTheDayOrLowerIt() {
    open(ymd(2023, 1, 31));
    QTest::mouseClick(button("NextMonth"), Qt::LeftButton);
    QCOMPARE(shown(), QStringLiteral("28 February 2023"));
    open(ymd(2024, 2, 29));
    QTest::mouseClick(button("PrevYear"), Qt::LeftButton);
    QCOMPARE(shown(), QStringLiteral("28 February 2023"));
    QTest::mouseClick(button("NextYear"), Qt::LeftButton);
    QCOMPARE(shown(), QStringLiteral("28 February 2024"));
    QTest::mouseClick(button("PrevMonth"), Qt::LeftButton);
    QCOMPARE(shown(), QStringLiteral("28 January 2024"));
    QTest::mouseClick(button("Today"), Qt::LeftButton);
    QCOMPARE(shown(), QStringLiteral("13 March 2024"));
  }

  void keysOnADayCellPressTheButtonsAndTheFocusComesBack() {
    open(ymd(2024, 1, 31));
    // Page Down, Page Up and Home act as Next Month, Prev. Month and Today, while Shift with Page
    // Down does nothing. The focused widget is looked up again for each key because a step moves
    // the focus to the cell of the new day.
    QTest::keyClick(window_->focusWidget(), Qt::Key_PageDown);
    QCOMPARE(shown(), QStringLiteral("29 February 2024"));
    QCOMPARE(window_->focusWidget(), cellOfDay(29));
    QTest::keyClick(window_->focusWidget(), Qt::Key_PageUp);
    QCOMPARE(shown(), QStringLiteral("29 January 2024"));
    QTest::keyClick(window_->focusWidget(), Qt::Key_PageDown, Qt::ShiftModifier);
    QCOMPARE(shown(), QStringLiteral("29 January 2024"));
    QTest::keyClick(window_->focusWidget(), Qt::Key_Home);
    QCOMPARE(shown(), QStringLiteral("13 March 2024"));
    QCOMPARE(window_->focusWidget(), cellOfDay(13));
  }

  void theFocusMovedByKeySelectsItsDayButNotOnD1() {
    open(ymd(2024, 3, 13));  // 1 March 2024 is in D6
    // Right moves one day on, Up one week back and Tab one day on, giving 14, 7 and 8 March, and
    // the selection follows the focus each time.
    QTest::keyClick(window_->focusWidget(), Qt::Key_Right);
    QCOMPARE(shown(), QStringLiteral("14 March 2024"));
    QTest::keyClick(window_->focusWidget(), Qt::Key_Up);
    QCOMPARE(shown(), QStringLiteral("7 March 2024"));
    QTest::keyClick(window_->focusWidget(), Qt::Key_Tab);
    QCOMPARE(shown(), QStringLiteral("8 March 2024"));
    // March 2024 shows 31 in D1 (it begins on a Friday); the focus reaching D1 selects nothing.
    open(ymd(2024, 3, 1));
    QCOMPARE(cell(1)->text(), QStringLiteral("31"));
    // Moving the focus by hand with the Tab reason imitates arrival by key. Had D1 selected its
    // day, 31 March would be shown.
    cell(1)->setFocus(Qt::TabFocusReason);
    QCOMPARE(shown(), QStringLiteral("1 March 2024"));
  }

  void rightClicksToggleHolidaysAndReuseTheFreedRecord() {
    open(kToday);
    // One right click both selects the day and toggles its holiday, so the date shown, the colour
    // and Ok all change together.
    rightClick(cellOfDay(20));
    QCOMPARE(shown(), QStringLiteral("20 March 2024"));
    QCOMPARE(colourOf(20), QColor(255, 0, 0));
    QVERIFY(!button("OK")->isEnabled());
    QCOMPARE(holidayRecords(ymd(2024, 3, 20)), 1);
    rightClick(cellOfDay(20));
    QCOMPARE(colourOf(20), QColor(0, 0, 0));
    QVERIFY(button("OK")->isEnabled());
    QCOMPARE(holidayRecords(ymd(2024, 3, 20)), 0);
    // Unmarking does not delete the record; it stays with an empty date, and the toggle of the
    // 22nd fills it. The table therefore still holds one record at the end.
    QCOMPARE(holidayRecords(engine::Date()), 1);
    rightClick(cellOfDay(22));
    QCOMPARE(holidayRecords(ymd(2024, 3, 22)), 1);
    QCOMPARE(holidayRecords(engine::Date()), 0);
    QCOMPARE(folder_->open(store::POPHOL)->recordCount(), 1u);
    QVERIFY(!closed());  // a right click is no click of a double click
  }
};

QTEST_MAIN(CalendarWindowTest)
#include "calendar_window_test.moc"
