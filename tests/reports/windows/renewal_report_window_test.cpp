// PRNASSET on the offscreen platform: its controls, the quick ranges on a fixed today, the
// calendar by its buttons and F7, the filters held upper case, the preview of the extracted
// rows, the no-data box, and Escape during the extraction previewing the rows so far.
#include "reports/windows/renewal_report_window.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include "common/clock.h"
#include "common/date_text.h"
#include "common/memo_text.h"
#include "common/run_state.h"
#include "forms/choice_inputs.h"
#include "forms/date_box.h"
#include "forms/service_registry.h"
#include "forms/testing/scripted_services.h"
#include "forms/testing/widget_lookup.h"
#include "projects/databases/window_test_support.h"
#include "register/register_fixture.h"
#include "store/conversions.h"
#include "store/data_folder.h"
#include "store/schema.h"

using namespace voltrell;
using namespace voltrell::registers::testing;
using forms::child;
using projects::testing::whenShown;
namespace f = store::fields;

namespace {

// The record count in a .DBF header, read beside the engine while another handle writes.
std::uint32_t recordsInHeader(const QString& path) {
  std::ifstream file(store::nativePath(path), std::ios::binary);
  unsigned char bytes[8] = {};
  // A file that is missing or shorter than eight bytes counts as having no records, so a caller
  // can poll before the table is created.
  if (!file.read(reinterpret_cast<char*>(bytes), sizeof bytes)) return 0;
  // The count is stored low byte first in bytes 4 to 7: E8 03 00 00 gives 232 + 3 * 256 = 1000.
  // The top byte is widened to unsigned before the shift, since 128 or more shifted by 24 would
  // not fit an int.
  return bytes[4] | bytes[5] << 8 | bytes[6] << 16 | static_cast<std::uint32_t>(bytes[7]) << 24;
}

}  // namespace

// Drives the real window with mouse and key events against a fresh register, while scripted
// message and preview services record what would have been shown. Each test seeds its rows, calls
// open, acts, and then checks the boxes, the recorded services or the TMPEVENT left in the temp
// folder. A calendar blocks the click or key that opens it, so whenShown has to be armed
// beforehand.
class RenewalReportWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<Register> register_;
  std::unique_ptr<QTemporaryDir> temp_;
  std::unique_ptr<common::ManualClock> clock_;
  // Declared after the clock it refers to, so it is destroyed first; the two service scopes below
  // follow the same order.
  std::unique_ptr<common::ScopedClock> clockScope_;
  std::unique_ptr<forms::ScriptedMessages> messages_;
  std::unique_ptr<forms::ScopedService<forms::MessageService>> messageScope_;
  std::unique_ptr<forms::ScriptedPreview> preview_;
  std::unique_ptr<forms::ScopedService<forms::PreviewService>> previewScope_;
  // The window works on this object itself: a date taken from the calendar appears in state_.date.
  // It is declared before window_ and therefore outlives it.
  common::RunState state_;
  std::unique_ptr<reports::RenewalReportWindow> window_;

  // Called by each test rather than by init, so that rows, clock and table handles can be arranged
  // before the window exists.
  void open() {
    window_ = std::make_unique<reports::RenewalReportWindow>(state_, register_->folder, nullptr);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }
  forms::DateBox* from() const { return child<forms::DateBox>(*window_, "RenewDate"); }
  forms::DateBox* to() const { return child<forms::DateBox>(*window_, "RenewDateTo"); }
  QPushButton* button(const char* name) const { return child<QPushButton>(*window_, name); }
  // Joins both boxes into one text, so a test can compare a whole range at once, such as
  // "11/03/2024 - 18/03/2024".
  QString range() const { return from()->text() + QStringLiteral(" - ") + to()->text(); }
  QString tmpevent() const { return state_.tempdir + QStringLiteral("TMPEVENT.DBF"); }
  // The old scope is released before its clock is replaced, as it would otherwise refer to a
  // destroyed clock. This lets a test change the day that init has set.
  void setToday(engine::Date today) {
    clockScope_.reset();
    clock_ = std::make_unique<common::ManualClock>(today, 1000);
    clockScope_ = std::make_unique<common::ScopedClock>(*clock_);
  }
  // Adds one appliance with one test, due on 1 April 2024. The reference is right-aligned in ten
  // characters, hence the leading blanks, and the comments go through ENCODETEXT to be held as the
  // program stores memo text.
  void addTested(int code, const char* comments = "", const char* refno = "      0001") {
    addAsset(*register_->assets, {.code = code, .descrip = "KETTLE"});
    addTest(*register_->events,
            {.asset = code,
             .edate = ymd(2023, 4, 1),
             .worker = "ANN",
             .renew = ymd(2024, 4, 1),
             .refno = refno,
             .comments = common::ENCODETEXT(QString::fromLatin1(comments)).toStdString()});
  }

 private slots:
  // Qt Test runs this before each test and each data row. The test object is shared between them,
  // so everything a test may change is built anew here.
  void init() {
    // The expected texts are day first: 11/03/2024 is 11 March.
    common::setDateOrderInForce(common::DateOrder::British);
    register_ = std::make_unique<Register>();
    temp_ = std::make_unique<QTemporaryDir>();
    setToday(ymd(2024, 3, 13));
    messages_ = std::make_unique<forms::ScriptedMessages>();
    // From here on message boxes go to the scripted service, so none waits for a user.
    messageScope_ = std::make_unique<forms::ScopedService<forms::MessageService>>(*messages_);
    preview_ = std::make_unique<forms::ScriptedPreview>(temp_->path());
    previewScope_ = std::make_unique<forms::ScopedService<forms::PreviewService>>(*preview_);
    // Clears what an earlier test left behind, such as the date returned by a calendar.
    state_ = common::RunState();
    // The trailing slash is needed because tmpevent() appends the file name directly.
    state_.tempdir = temp_->path() + QLatin1Char('/');
    state_.inhibitdays = QStringLiteral("SAT,SUN,");
    state_.project = QStringLiteral("0001");
    register_->database.addHeader("0001", "MAIN OFFICE");
  }
  // The window goes first, while the services, the clock and the register it works with still
  // exist. The scopes follow; the objects they refer to stay until the next init replaces them.
  void cleanup() {
    window_.reset();
    previewScope_.reset();
    messageScope_.reset();
    clockScope_.reset();
    register_.reset();
  }

  void theWindowOpensWithEmptyBoxesAndContains() {
    open();
    QCOMPARE(window_->objectName(), QStringLiteral("prnasset"));
    QCOMPARE(window_->windowTitle(), QStringLiteral("Asset Report"));
    QCOMPARE(child<QLabel>(*window_, "Title")->text(), QStringLiteral("Asset Report"));
    // An empty box yields an empty date, not a missing optional, which would not compare equal
    // here.
    QCOMPARE(from()->date(), std::optional(engine::Date()));
    QCOMPARE(to()->date(), std::optional(engine::Date()));
    QCOMPARE(child<QLineEdit>(*window_, "COMMENTS")->text(), QString());
    QCOMPARE(child<QLineEdit>(*window_, "RefNo")->text(), QString());
    // Option 3 is Contains, and option 1, used in the filter test, is Starts.
    QCOMPARE(child<forms::OptionGroup>(*window_, "COMMENTSOPTION")->value(), 3);
    QCOMPARE(child<forms::OptionGroup>(*window_, "RefNoOption")->value(), 3);
    QCOMPARE(child<QLineEdit>(*window_, "MESSAGE")->text(), QString());
    for (const char* name : {"RCALENDAR", "RTCALENDAR", "PrintBtn", "Quit"})
      QVERIFY(button(name)->text().isEmpty());
    QCOMPARE(window_->focusWidget(), from());
  }

  void quickRangesOnToday_data() {
    QTest::addColumn<engine::Date>("today");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("range");
    // The weeks expected below run from Monday to the next Monday: for Wednesday 13 March that is
    // the 11th to the 18th. Months likewise run from the first to the first of the next.
    const engine::Date wednesday = ymd(2024, 3, 13);
    QTest::newRow("this week") << wednesday << QStringLiteral("RenewThisWeek")
                               << QStringLiteral("11/03/2024 - 18/03/2024");
    QTest::newRow("last week") << wednesday << QStringLiteral("RenewLastWeek")
                               << QStringLiteral("04/03/2024 - 11/03/2024");
    QTest::newRow("this month") << wednesday << QStringLiteral("RenewThisMonth")
                                << QStringLiteral("01/03/2024 - 01/04/2024");
    QTest::newRow("last month") << wednesday << QStringLiteral("RenewLastMonth")
                                << QStringLiteral("01/02/2024 - 01/03/2024");
    // Sunday is the last day of its week, so the 17th still gives the Monday before it, the 11th.
    // A week starting on Sunday would give another range.
    QTest::newRow("this week on a Sunday") << ymd(2024, 3, 17) << QStringLiteral("RenewThisWeek")
                                           << QStringLiteral("11/03/2024 - 18/03/2024");
  }
  void quickRangesOnToday() {
    QFETCH(engine::Date, today);
    QFETCH(QString, name);
    QFETCH(QString, range);
    // Replaces the day from init before the window opens and the button is clicked.
    setToday(today);
    open();
    // A date far from today shows that the button overwrites the box and counts from today, not
    // from what the box held.
    from()->setDate(ymd(2020, 1, 1));
    QTest::mouseClick(button(qPrintable(name)), Qt::LeftButton);
    // The fetched column has the same name as the helper, so the helper needs this->.
    QCOMPARE(this->range(), range);
  }

  void theCalendarFillsTheBoxBesideIt_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("byF7");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("calendarOpensOn");
    QTest::addColumn<QString>("returned");
    // Next Month and Ok in the calendar.
    QTest::newRow("From by its button")
        << QStringLiteral("RenewDate") << false << QStringLiteral("15/03/2024")
        << QStringLiteral("15 March 2024") << QStringLiteral("15/04/2024");
    // With an empty box the calendar opens on today, the 13th set in init.
    QTest::newRow("To by F7") << QStringLiteral("RenewDateTo") << true << QStringLiteral("")
                              << QStringLiteral("13 March 2024") << QStringLiteral("15/04/2024");
  }
  void theCalendarFillsTheBoxBesideIt() {
    QFETCH(QString, box);
    QFETCH(bool, byF7);
    QFETCH(QString, typed);
    QFETCH(QString, calendarOpensOn);
    QFETCH(QString, returned);
    open();
    auto* target = child<forms::DateBox>(*window_, qPrintable(box));
    // The parsed date is dereferenced unchecked, so a typed column must be empty or a valid
    // British date.
    target->setDate(typed.isEmpty() ? engine::Date() : *common::parseDate(typed));
    QString shownInCalendar;
    // Armed before the click or key below, which returns only once the calendar has closed. For
    // the same reason the text captured by reference can be compared straight afterwards.
    whenShown("calendar", [&shownInCalendar](QWidget& calendar) {
      shownInCalendar = child<QLineEdit>(calendar, "Day")->text() + QLatin1Char(' ') +
                        child<QLineEdit>(calendar, "Month")->text() + QLatin1Char(' ') +
                        child<QLineEdit>(calendar, "Year")->text();
      // Only the row with the empty box opens on the 13th; the other opens on 15 March and uses
      // the buttons at the end.
      if (shownInCalendar.startsWith(QStringLiteral("13 "))) {
        // From today: two quick clicks on the 15th, then on to April.
        child<QPushButton>(calendar, "NextMonth")->click();
        // The position of a day among the cells depends on the weekday the month starts on, so the
        // 15th is found by its caption.
        for (int n = 1; n <= 35; ++n) {
          auto* cell = child<QPushButton>(calendar, qPrintable(QStringLiteral("D%1").arg(n)));
          if (cell->isVisible() && cell->text() == QStringLiteral("15")) {
            cell->click();
            cell->click();
            // The second click has already taken 15 April and closed the calendar, so Next Month
            // and OK must not follow.
            return;
          }
        }
      }
      // Moves 15 March to 15 April, keeping the day. Were no cell found above, this would move a
      // second month on and the comparison with 15/04/2024 would fail.
      child<QPushButton>(calendar, "NextMonth")->click();
      child<QPushButton>(calendar, "OK")->click();
    });
    if (byF7) {
      target->setFocus();
      QTest::keyClick(target, Qt::Key_F7);
    } else {
      QTest::mouseClick(button(box == QStringLiteral("RenewDate") ? "RCALENDAR" : "RTCALENDAR"),
                        Qt::LeftButton);
    }
    QCOMPARE(shownInCalendar, calendarOpensOn);
    QCOMPARE(target->text(), returned);
    // The focus has to come back to the box that was filled, also when the calendar was opened by
    // its button.
    QCOMPARE(window_->focusWidget(), target);
    QCOMPARE(state_.date, *common::parseDate(returned));
  }

  void theCalendarsQuitKeepsTheBoxsDateAndShiftF7OpensNothing() {
    open();
    from()->setDate(ymd(2024, 3, 15));
    bool opened = false;
    whenShown("calendar", [&opened](QWidget& calendar) {
      opened = true;
      // Changes the calendar's date before leaving, so a date wrongly taken over would show as
      // 2025 in the box.
      child<QPushButton>(calendar, "NextYear")->click();
      QTest::keyClick(&calendar, Qt::Key_Escape);
    });
    from()->setFocus();
    QTest::keyClick(from(), Qt::Key_F7, Qt::ShiftModifier);
    // Gives whenShown time to notice a calendar, so that opened staying false means something. The
    // watch remains armed for the plain F7 below.
    QTest::qWait(30);
    QVERIFY(!opened);
    QTest::keyClick(from(), Qt::Key_F7);
    QVERIFY(opened);
    QCOMPARE(from()->text(), QStringLiteral("15/03/2024"));
  }

  void filtersAreHeldUpperCaseAndSelectTheRowsPreviewed() {
    // Each filter alone leaves two rows: FUSE matches 1 and 3, and 0001 matches 1 and 2. Only
    // appliance 1 passes both, so a filter that was ignored would show in the count. The stored
    // comments are in mixed case, so the upper case filter must match regardless of case.
    addTested(1, "Replaced fuse");
    addTested(2, "Cable ok");
    addTested(3, "New fuse fitted", "      0120");
    open();
    QTest::keyClicks(child<QLineEdit>(*window_, "COMMENTS"), QStringLiteral("fuse"));
    QCOMPARE(child<QLineEdit>(*window_, "COMMENTS")->text(), QStringLiteral("FUSE"));
    QTest::keyClicks(child<QLineEdit>(*window_, "RefNo"), QStringLiteral("0001"));
    child<forms::OptionGroup>(*window_, "RefNoOption")->setValue(1);  // Starts, past the blanks
    QTest::mouseClick(button("PrintBtn"), Qt::LeftButton);
    QCOMPARE(preview_->reports(), QStringList{QStringLiteral("PRNALLASSET")});
    QVERIFY(messages_->shown().empty());
    QCOMPARE(child<QLineEdit>(*window_, "MESSAGE")->text(), QString());
    // The scripted preview records only the report's name, so the rows selected are read from the
    // TMPEVENT that the extraction leaves behind.
    auto copy = store::DataFolder(state_.tempdir).open(store::TMPEVENT);
    QCOMPARE(copy->recordCount(), 1u);
    copy->goTop();
    QCOMPARE(copy->text(f::ASSETNO), number10(1));
  }

  void nothingToReportShowsTheNoDataBox() {
    addAsset(*register_->assets, {.code = 1});  // an appliance without tests
    open();
    QTest::mouseClick(button("PrintBtn"), Qt::LeftButton);
    QVERIFY(preview_->reports().isEmpty());
    // Checked first because front() on an empty list is undefined; a failed QCOMPARE leaves the
    // test here.
    QCOMPARE(messages_->shown().size(), 1u);
    QCOMPARE(
        messages_->shown().front(),
        (forms::Message{QStringLiteral("Sorry No Assets Records found matching your criteria."),
                        QStringLiteral("No Data to Report On"), forms::MessageIcon::Exclamation,
                        forms::MessageButtons::Ok}));
    QCOMPARE(child<QLineEdit>(*window_, "MESSAGE")->text(), QString());
  }

  void anInvalidDateIsRefusedBeforeTheExtraction() {
    // A row that would be reported, so the missing preview is due to the date and not to a lack of
    // data.
    addTested(1);
    open();
    // February has no 31st. The text is set directly, without key events, and is judged when Print
    // is clicked.
    to()->setText(QStringLiteral("31/02/2024"));
    QTest::mouseClick(button("PrintBtn"), Qt::LeftButton);
    QCOMPARE(messages_->shown().size(), 1u);
    QCOMPARE(messages_->shown().front().title, QStringLiteral("Invalid Date"));
    QVERIFY(preview_->reports().isEmpty());
    QCOMPARE(window_->focusWidget(), to());
  }

  void escapeDuringTheExtractionPreviewsTheRowsSoFar() {
    // Large enough that the Escape arrives while rows are still being copied; with a few rows the
    // extraction could end first.
    constexpr int kAppliances = 5000;
    // The fixture's own handles must be closed, as the exclusive opens below need the tables to
    // themselves.
    register_->assets.reset();
    register_->events.reset();
    {
      auto assets = register_->folder.open(store::POPASSET, engine::OpenMode::Exclusive);
      auto events = register_->folder.open(store::POPEVENT, engine::OpenMode::Exclusive);
      // The batches are declared after their tables and so end before them. Both are committed
      // inside the block, which then closes the exclusive handles so that the window can open the
      // tables.
      engine::AppendBatch assetBatch(*assets);
      engine::AppendBatch eventBatch(*events);
      for (int code = 1; code <= kAppliances; ++code) {
        addAsset(*assets, {.code = code});
        addTest(*events, {.asset = code, .edate = ymd(2023, 5, 1), .renew = ymd(2024, 5, 1)});
      }
      assetBatch.commit();
      eventBatch.commit();
    }
    open();
    // An Escape in the calendar before does not stop the extraction that follows.
    whenShown("calendar", [](QWidget& calendar) { QTest::keyClick(&calendar, Qt::Key_Escape); });
    QTest::mouseClick(button("RCALENDAR"), Qt::LeftButton);
    // Escape once the first rows are in TMPEVENT (it receives them a thousand or so at a time).
    std::atomic<bool> done{false};
    QString shownMeanwhile;
    // The click on Print keeps this thread busy until the work ends, so a second thread has to
    // watch the file. It touches no widget itself: the queued call runs on the window's thread,
    // when the extraction lets events through.
    std::thread watcher([this, &done, &shownMeanwhile] {
      // The flag ends the wait should the extraction finish without writing a row; otherwise join
      // would never return.
      while (!done && recordsInHeader(tmpevent()) == 0)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      QMetaObject::invokeMethod(
          window_.get(),
          [this, &shownMeanwhile] {
            // Read before the Escape is sent, while the extraction still shows its message.
            shownMeanwhile = child<QLineEdit>(*window_, "MESSAGE")->text();
            QTest::keyClick(window_.get(), Qt::Key_Escape);
          },
          Qt::QueuedConnection);
    });
    QTest::mouseClick(button("PrintBtn"), Qt::LeftButton);
    done = true;
    // The thread uses local variables by reference, so it must be finished before they are read or
    // go out of scope.
    watcher.join();
    QCOMPARE(shownMeanwhile, QStringLiteral("Extracting Data..."));
    QCOMPARE(child<QLineEdit>(*window_, "MESSAGE")->text(), QString());
    QCOMPARE(preview_->reports(), QStringList{QStringLiteral("PRNALLASSET")});
    const std::uint32_t rows =
        store::DataFolder(state_.tempdir).open(store::TMPEVENT)->recordCount();
    // Zero rows would mean that the Escape came too early or discarded the work, and 5000 that it
    // stopped nothing.
    QVERIFY2(rows > 0 && rows < static_cast<std::uint32_t>(kAppliances),
             qPrintable(QString::number(rows)));
    QVERIFY(window_->isVisible());  // the Escape stopped the work, not the window
    // The next extraction starts afresh and runs to the end.
    QTest::mouseClick(button("PrintBtn"), Qt::LeftButton);
    // The full count shows both that the earlier Escape is forgotten and that TMPEVENT was made
    // anew: rows added to the partial copy would exceed 5000.
    QCOMPARE(store::DataFolder(state_.tempdir).open(store::TMPEVENT)->recordCount(),
             static_cast<std::uint32_t>(kAppliances));
  }
};

// Supplies main with a QApplication. The .moc file is included below because the Q_OBJECT class is
// declared in this .cpp and not in a header.
QTEST_MAIN(RenewalReportWindowTest)
#include "renewal_report_window_test.moc"
