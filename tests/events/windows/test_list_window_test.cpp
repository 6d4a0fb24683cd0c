// LISTEVENTS on the offscreen platform: the caption, the nine columns newest first with the
// first row selected, Add Test through the navigator, Delete Test with the row it selects
// afterwards, the empty list, and Escape closing the window.
#include "events/windows/test_list_window.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

#include "common/date_text.h"
#include "common/run_state.h"
#include "forms/paged_grid.h"
#include "forms/testing/widget_lookup.h"
#include "register/register_fixture.h"
#include "register/test_copy.h"
#include "store/conversions.h"

using namespace voltrell;
using namespace voltrell::registers::testing;
using forms::child;
namespace f = store::fields;

namespace {
QStringList texts(std::initializer_list<const char*> items) {
  QStringList list;
  for (const char* item : items) list << QString::fromLatin1(item);
  return list;
}
}  // namespace

// Qt Test calls init before and cleanup after each test function, and again for each data row, so
// no test sees another's tables. A test adds its records first and then calls open, because the
// window lists a working copy made at that moment.
class TestListWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<Register> register_;
  std::unique_ptr<QTemporaryDir> temp_;
  common::RunState state_;
  // Holds references to the tables of register_, so it must be made after them and dropped before
  // them.
  std::unique_ptr<forms::RegisterTables> tables_;
  forms::Navigator windows_;
  std::unique_ptr<events::TestListWindow> window_;

  const std::string kettle_ = number10(2);
  const std::string drill_ = number10(3);

  // The kettle's three tests, and one of the drill on the kettle's newest date.
  void addTests() {
    // Stored out of date order, so a list in storage order would fail. The drill's test shares the
    // date 20 May 2024 to show that a delete goes by appliance as well as by date.
    register_->addTest(kettle_, ymd(2022, 1, 10), "ANN", "1");
    register_->addTest(kettle_, ymd(2024, 5, 20), "CY", "3");
    register_->addTest(kettle_, ymd(2023, 2, 15), "BOB", "2");
    register_->addTest(drill_, ymd(2024, 5, 20), "DAN", "9");
  }

  void open(const std::string& code) {
    // The appliance in the run state and the one copied must be the same, and the copy must exist
    // before the window is built on it.
    state_.assetno = QString::fromStdString(code);
    registers::makeTestCopy(state_.tempdir, *register_->events, code,
                            registers::TestCopyUse::TestList);
    window_ = std::make_unique<events::TestListWindow>(state_, register_->folder, windows_,
                                                       *tables_, nullptr);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }

  forms::PagedGrid* grid() const { return child<forms::PagedGrid>(*window_, "Grid1"); }
  // Trimmed, so expected texts need no padding to the width of the stored field.
  QString cell(int row, int column) const {
    return grid()->model()->index(row, column).data().toString().trimmed();
  }
  QStringList dates() const {
    QStringList shown;
    for (int row = 0; row < grid()->model()->rowCount(); ++row) shown << cell(row, 0);
    return shown;
  }
  QString selectedDate() const {
    const QModelIndex at = grid()->currentIndex();
    // With no current row the result is an empty string, which differs from any date shown.
    return at.isValid() ? cell(at.row(), 0) : QString();
  }
  // The dates of the stored tests of `code`, oldest first.
  QStringList storedDates(const std::string& code) const {
    QStringList stored;
    engine::Table& events = *register_->events;
    events.setOrder(store::POPEVNT1);
    for (events.goTop(); !events.eof(); events.skip(1)) {
      if (events.text(f::ASSETNO) == code) stored << common::formatDate(events.date(f::EDATE));
    }
    return stored;
  }

 private slots:
  void init() {
    // The expected dates are written day first, such as 20/05/2024, so the date order is fixed
    // here and not left to whatever was in force.
    common::setDateOrderInForce(common::DateOrder::British);
    register_ = std::make_unique<Register>();
    temp_ = std::make_unique<QTemporaryDir>();
    state_ = common::RunState();
    // A new navigator drops the callbacks of the test before, which may have captured that test's
    // local variables by reference.
    windows_ = forms::Navigator();
    state_.tempdir = temp_->path() + QLatin1Char('/');
    tables_ = std::make_unique<forms::RegisterTables>(
        forms::RegisterTables{*register_->assets, *register_->events});
  }
  void cleanup() {
    // The window goes first because it works on the tables, then the references to them, then the
    // register that owns them.
    window_.reset();
    tables_.reset();
    register_.reset();
  }

  void theListShowsTheTestsNewestFirstWithTheFirstSelected() {
    addTests();
    open(kettle_);
    QCOMPARE(window_->objectName(), QStringLiteral("listevents"));
    // The number appears with its leading blanks, as it is held in the run state.
    QCOMPARE(window_->windowTitle(), QStringLiteral("Events for          2"));
    QStringList headers;
    for (int column = 0; column < grid()->model()->columnCount(); ++column)
      headers << grid()->model()->headerData(column, Qt::Horizontal).toString();
    QCOMPARE(headers,
             texts({"Date", "Register Ref No.", "Visual Test", "Earth Bond Test", "P.N. Continuity",
                    "Insulation", "Other", "Load / Operation", "Renew"}));
    QCOMPARE(dates(), texts({"20/05/2024", "15/02/2023", "10/01/2022"}));
    // Reference 3 belongs to the test of 20 May 2024, which was stored second: the whole row moved
    // with its date.
    QCOMPARE(cell(0, 1), QStringLiteral("3"));
    QCOMPARE(cell(0, 5), QStringLiteral(">20MOHM"));
    QCOMPARE(selectedDate(), QStringLiteral("20/05/2024"));
    QCOMPARE(window_->focusWidget(), grid());
    QCOMPARE(child<QPushButton>(*window_, "AddEvent")->text(), QStringLiteral("&Add Test"));
    QCOMPARE(child<QPushButton>(*window_, "EditEvent")->text(), QStringLiteral("&Edit Test"));
    QCOMPARE(child<QPushButton>(*window_, "Delete")->text(), QStringLiteral("&Delete Test"));
    QVERIFY(child<QPushButton>(*window_, "Delete")->isEnabled());
  }

  // Row is the one clicked, left the dates still listed, newest first. The row above the deleted
  // one is selected next: deleting row 2 selects row 1, and row 1 selects row 0. Row 0 has none
  // above it, so the new row 0 is selected.
  void deleteTestRemovesTheStoredTestAndSelectsTheNextNewer_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QString>("selected");
    QTest::newRow("newest") << 0 << texts({"15/02/2023", "10/01/2022"})
                            << QStringLiteral("15/02/2023");
    QTest::newRow("middle") << 1 << texts({"20/05/2024", "10/01/2022"})
                            << QStringLiteral("20/05/2024");
    QTest::newRow("oldest") << 2 << texts({"20/05/2024", "15/02/2023"})
                            << QStringLiteral("15/02/2023");
  }
  void deleteTestRemovesTheStoredTestAndSelectsTheNextNewer() {
    QFETCH(int, row);
    QFETCH(QStringList, left);
    QFETCH(QString, selected);
    addTests();
    open(kettle_);
    // An item view takes mouse events on its viewport, so the click goes there, at the centre of
    // the row's first cell.
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {},
                      grid()->visualRect(grid()->model()->index(row, 0)).center());
    QTest::mouseClick(child<QPushButton>(*window_, "Delete"), Qt::LeftButton);
    QCOMPARE(dates(), left);
    QCOMPARE(selectedDate(), selected);
    QCOMPARE(window_->focusWidget(), grid());
    // The list runs newest first and storedDates oldest first, so one of them is turned round
    // before they are compared.
    QStringList oldestFirst = left;
    std::reverse(oldestFirst.begin(), oldestFirst.end());
    QCOMPARE(storedDates(kettle_), oldestFirst);
    // The other appliance's test on the same date stays.
    QCOMPARE(storedDates(drill_), texts({"20/05/2024"}));
  }

  void deletingEveryTestLeavesAnEmptyListWithDeleteDisabled() {
    register_->addTest(kettle_, ymd(2023, 2, 15), "BOB");
    register_->addTest(kettle_, ymd(2024, 5, 20), "CY");
    open(kettle_);
    auto* remove = child<QPushButton>(*window_, "Delete");
    // No row is clicked: the first click deletes 20/05/2024, selected on opening, and the second
    // deletes 15/02/2023, selected after it.
    QTest::mouseClick(remove, Qt::LeftButton);
    QTest::mouseClick(remove, Qt::LeftButton);
    QCOMPARE(dates(), QStringList());
    QVERIFY(!remove->isEnabled());
    QVERIFY(!child<QPushButton>(*window_, "EditEvent")->isEnabled());
    QCOMPARE(storedDates(kettle_), QStringList());
  }

  void anApplianceWithoutTestsShowsAnEmptyList() {
    addTests();
    // Both callbacks are set, so the disabled Edit Test button below cannot be put down to a
    // missing window.
    windows_.addEvent = [](common::RunState&, store::DataFolder&, const forms::RegisterTables&,
                           engine::Table&, QWidget*) {};
    windows_.editEvent = windows_.addEvent;
    open(number10(7));
    QCOMPARE(dates(), QStringList());
    QVERIFY(child<QPushButton>(*window_, "AddEvent")->isEnabled());
    QVERIFY(!child<QPushButton>(*window_, "Delete")->isEnabled());
    QVERIFY(!child<QPushButton>(*window_, "EditEvent")->isEnabled());
    // Opening the list for one appliance leaves another's stored tests alone.
    QCOMPARE(storedDates(kettle_).size(), 3);
  }

  void addTestOpensTheAddWindowOnTheSelectedRowAndShowsTheNewRowInDateOrder() {
    addTests();
    QString selectedWorker;
    // Stands in for the add window: it checks what it is handed, notes the record the copy stands
    // on, and appends a row. The row goes into the working copy alone, which is enough for the
    // list to show it.
    windows_.addEvent = [&](common::RunState& state, store::DataFolder&,
                            const forms::RegisterTables& tables, engine::Table& copy, QWidget*) {
      QCOMPARE(state.assetno, QString::fromStdString(kettle_));
      // Compares addresses: the callback must get the register's own open table, not a second
      // opening of it.
      QCOMPARE(&tables.events, register_->events.get());
      selectedWorker = QString::fromStdString(store::trimmed(copy.text(f::WORKER)));
      copy.append({{f::ASSETNO, engine::Value(kettle_)}, {f::EDATE, ymd(2023, 8, 1)}});
    };
    windows_.editEvent = windows_.addEvent;
    open(kettle_);
    QVERIFY(child<QPushButton>(*window_, "EditEvent")->isEnabled());
    // Moves from 20/05/2024 to 15/02/2023, BOB's test, so the callback must find the copy on the
    // selected row and not on the first.
    QTest::keyClick(grid(), Qt::Key_Down);
    auto* add = child<QPushButton>(*window_, "AddEvent");
    QVERIFY(add->isEnabled());
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(selectedWorker, QStringLiteral("BOB"));
    // The new test of 1 August 2023 was appended last but belongs in the second row, so the list
    // must be read again in date order.
    QCOMPARE(dates(), texts({"20/05/2024", "01/08/2023", "15/02/2023", "10/01/2022"}));
    QCOMPARE(window_->focusWidget(), grid());
  }

  void escapeClosesTheWindow() {
    addTests();
    open(kettle_);
    // The key is sent to the grid, where the focus is, and must still close the window around it.
    QTest::keyClick(grid(), Qt::Key_Escape);
    QVERIFY(!window_->isVisible());
    QCOMPARE(storedDates(kettle_).size(), 3);
  }
};

QTEST_MAIN(TestListWindowTest)
#include "test_list_window_test.moc"
