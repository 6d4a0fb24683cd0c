// ADDEVENT and EDITEVENT on the offscreen platform. Adding: the appliance's details with the
// identity locked, the reference (the next free one when the appliance has none), the results
// and tester of the list's selected row, today's defaults, and the three ends of a save (a new
// test, a date already taken, no test date), each storing the details first. Editing: every
// field from the selected test, and its saves: unchanged, moved to a free date or to one taken
// by this or another appliance, no test date, and a test deleted meanwhile. Today is 13 March
// 2024 (VOLTRELL_TODAY).
#include "register/windows/test_event_window.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "common/date_text.h"
#include "common/run_state.h"
#include "forms/date_box.h"
#include "forms/service_registry.h"
#include "forms/testing/scripted_services.h"
#include "forms/testing/widget_lookup.h"
#include "forms/text_box.h"
#include "register/register_fixture.h"
#include "register/test_copy.h"
#include "store/conversions.h"

using namespace voltrell;
using forms::child;
using forms::Message;
using forms::MessageIcon;
using registers::testing::number10;
using registers::testing::ymd;
namespace f = store::fields;

namespace {
// Builds an expected message with the exclamation icon. The tests compare the whole list of shown
// messages, so a changed title or a second message fails a row just as wrong text does.
Message warning(const char* text, const char* title) {
  return {QString::fromLatin1(text), QString::fromLatin1(title), MessageIcon::Exclamation};
}
}  // namespace

// Lets a std::vector<Message> be a test data column: addColumn and QFETCH need the type
// registered, and the macro has to stand at global scope, before its first use.
Q_DECLARE_METATYPE(std::vector<Message>)

class TestEventWindowTest : public QObject {
  Q_OBJECT

 private:
  // Owns the database whose tables the copy, tables_ and window_ are built from, so it has to
  // outlive them; cleanup releases them in that order.
  std::unique_ptr<registers::testing::Register> reg_;
  std::unique_ptr<QTemporaryDir> temp_;
  std::unique_ptr<forms::ScriptedMessages> messages_;
  std::unique_ptr<forms::ScopedService<forms::MessageService>> scope_;
  std::unique_ptr<forms::RegisterTables> tables_;
  std::unique_ptr<engine::Table> copy_;
  common::RunState state_;
  std::unique_ptr<registers::TestEventWindow> window_;
  const std::string code_ = number10(2);

  // Appliance 2 with a test today (by TODAY) and an older one (by OLDER); appliance 1 holds
  // reference 0007, the greatest.
  void addRegister(const std::string& refno) {
    // References are ten characters wide, padded on the left with spaces, so the expected texts
    // carry six spaces before the four digits.
    reg_->addAppliance(number10(1), "SN1", "BOSCH", "DRILL", "      0007");
    reg_->addAppliance(code_, "SN2", "ACME", "KETTLE", refno);
    // The older test goes in first and so becomes record 1 of the events table; the edit tests
    // reach it with go(1).
    reg_->addTest(code_, ymd(2023, 3, 1), "OLDER");
    reg_->addTest(code_, ymd(2024, 3, 13), "TODAY");
    // The window is given no appliance code, so the assets table has to stand on appliance 2
    // before open() is called.
    reg_->assets->go(2);
  }
  // Opens the window with the copy standing on its row `row` (newest first).
  void open(int row, registers::TestEventUse use = registers::TestEventUse::Add) {
    // The copy is made from the events as they are now, so a test that needs special stored values
    // must write them before calling open().
    registers::makeTestCopy(state_.tempdir, *reg_->events, code_, registers::TestCopyUse::TestList);
    copy_ = store::DataFolder(state_.tempdir).open(store::TMPEVENT, engine::OpenMode::Exclusive);
    copy_->setOrder(store::TMPEVENT);
    copy_->goTop();
    // The row counts from the top of the copy's order: 0 is the test of 13/03/2024 and 1 the test
    // of 01/03/2023.
    copy_->skip(row);
    tables_ = std::make_unique<forms::RegisterTables>(
        forms::RegisterTables{*reg_->assets, *reg_->events});
    window_ = std::make_unique<registers::TestEventWindow>(use, state_, *tables_, *copy_, nullptr);
    window_->show();
    // The later checks of focus and visibility need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }
  forms::TextBox* box(const char* name) { return child<forms::TextBox>(*window_, name); }
  // Lists the copy's dates in its current order, newest first. The walk leaves the copy at its end
  // and loses the selected row, so call it only after the save.
  QStringList copyDates() {
    QStringList dates;
    for (copy_->goTop(); !copy_->eof(); copy_->skip())
      dates << common::formatDate(copy_->date(f::EDATE));
    return dates;
  }

 private slots:
  void init() {
    // Dates are typed and compared as day/month/year; under another order 01/05/2024 need not mean
    // 1 May.
    common::setDateOrderInForce(common::DateOrder::British);
    reg_ = std::make_unique<registers::testing::Register>();
    // Each test builds its own database, so the variable has to be set again to the new program
    // folder every time.
    qputenv("VOLTRELL_HOME", reg_->database.program().toUtf8());
    temp_ = std::make_unique<QTemporaryDir>();
    // A fresh state keeps an assetno left by an earlier row from satisfying the check made after a
    // save.
    state_ = common::RunState();
    // QTemporaryDir gives its path without a closing slash, and tempdir is kept with one.
    state_.tempdir = temp_->path() + QLatin1Char('/');
    messages_ = std::make_unique<forms::ScriptedMessages>();
    // While scope_ lives, messages_ is the message service in force, and shown() returns what the
    // window reported.
    scope_ = std::make_unique<forms::ScopedService<forms::MessageService>>(*messages_);
  }
  void cleanup() {
    // The window goes first because it was built on the copy and the tables, and the database goes
    // last. scope_ is released here so that it is gone before the next init replaces messages_.
    window_.reset();
    copy_.reset();
    tables_.reset();
    scope_.reset();
    reg_.reset();
  }

  void opensWithTheApplianceAndTheSelectedRowsResults_data() {
    QTest::addColumn<QString>("storedRefno");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("refno");
    QTest::addColumn<QString>("worker");
    QTest::newRow("newest row") << "      0004" << 0 << "      0004"
                                << "TODAY";
    QTest::newRow("older row") << "      0004" << 1 << "      0004"
                               << "OLDER";
    // With no reference of its own the appliance is offered the greatest one plus one: appliance 1
    // holds 0007, so 0008 is expected.
    QTest::newRow("blank reference") << "" << 0 << "      0008"
                                     << "TODAY";
  }
  void opensWithTheApplianceAndTheSelectedRowsResults() {
    QFETCH(QString, storedRefno);
    QFETCH(int, row);
    QFETCH(QString, refno);
    QFETCH(QString, worker);
    addRegister(storedRefno.toStdString());
    open(row);
    QCOMPARE(window_->objectName(), QStringLiteral("addevent"));
    QCOMPARE(window_->windowTitle(), QStringLiteral("Add Test Result"));
    QCOMPARE(box("SERIALNO")->text().trimmed(), QStringLiteral("SN2"));
    QCOMPARE(box("Desc")->text().trimmed(), QStringLiteral("KETTLE"));
    QVERIFY(box("SERIALNO")->isReadOnly() && box("MANUFACT")->isReadOnly());
    QVERIFY(!box("Desc")->isReadOnly());
    QCOMPARE(box("Refno")->text(), refno);
    // The tester tells the two rows apart, which proves that the copy's position decides whose
    // results are shown.
    QCOMPARE(box("Worker")->text().trimmed(), worker);
    QCOMPARE(box("VisualTest")->text().trimmed(), QStringLiteral("PASS"));
    QCOMPARE(child<forms::DateBox>(*window_, "eDATE")->text(), QStringLiteral("13/03/2024"));
    QCOMPARE(box("period")->text().trimmed(), QStringLiteral("6"));
    // The retest date is the test date plus the period in months: 13/03/2024 and 6 give
    // 13/09/2024.
    QCOMPARE(child<forms::DateBox>(*window_, "Renew")->text(), QStringLiteral("13/09/2024"));
    QVERIFY(child<QPushButton>(*window_, "NextRefno")->isVisible());
    // In a button text a single & marks the shortcut letter and && shows one ampersand, so the
    // user sees "Save  & Return".
    QCOMPARE(child<QPushButton>(*window_, "Save")->text(), QStringLiteral("&Save  && Return"));
    // Focus can arrive after the window is shown, so the check retries. The cast gives both sides
    // the same type, which the comparison needs.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box("Refno")));
  }

  void saveStoresTheDetailsThenTheTestUnlessRefused_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<std::vector<Message>>("messages");
    QTest::addColumn<QStringList>("copy");
    // The new test falls between the two stored ones, so the copy grows to three dates and still
    // runs newest first.
    QTest::newRow("a free earlier date")
        << "01/06/2023" << std::vector<Message>{}
        << QStringList{QStringLiteral("13/03/2024"), QStringLiteral("01/06/2023"),
                       QStringLiteral("01/03/2023")};
    QTest::newRow("today, already taken")
        << "13/03/2024"
        << std::vector<Message>{warning("Unable to save - Test Already exists on this date",
                                        "Problem")}
        << QStringList{QStringLiteral("13/03/2024"), QStringLiteral("01/03/2023")};
    QTest::newRow("no test date") << ""
                                  << std::vector<Message>{warning(
                                         "No Test Date Completed, Unable to Save Test Result",
                                         "Test Result NOT Saved")}
                                  << QStringList{QStringLiteral("13/03/2024"),
                                                 QStringLiteral("01/03/2023")};
  }
  // The same changed details are typed for every row, so the checks below show that they are
  // stored even when the test itself is refused.
  void saveStoresTheDetailsThenTheTestUnlessRefused() {
    QFETCH(QString, date);
    QFETCH(std::vector<Message>, messages);
    QFETCH(QStringList, copy);
    addRegister("      0004");
    open(0);
    box("Desc")->setText(QStringLiteral("BIG KETTLE"));
    box("Refno")->setText(QStringLiteral("      0005"));
    box("Worker")->setText(QStringLiteral("NEW"));
    child<forms::DateBox>(*window_, "eDATE")->setText(date);
    QTest::mouseClick(child<QPushButton>(*window_, "Save"), Qt::LeftButton);
    QCOMPARE(messages_->shown(), messages);
    // Adding closes the window after a refusal too; a refused edit leaves it open.
    QVERIFY(!window_->isVisible());
    QCOMPARE(state_.assetno, QString::fromStdString(code_));
    // The save has to leave the assets table in this order and on appliance 2.
    QCOMPARE(reg_->assets->order(), std::string(store::POPASS1));
    QCOMPARE(reg_->assets->text(f::CODE), code_);
    QCOMPARE(store::trimmed(reg_->assets->text(f::DESCRIP)), "BIG KETTLE");
    QCOMPARE(reg_->assets->text(f::REFNO), "      0005");
    QCOMPARE(copyDates(), copy);
    // Appliance 1 has no tests here, so the count for the whole events table must equal the number
    // of dates in the copy.
    QCOMPARE(reg_->events->recordCount(), static_cast<std::uint32_t>(copy.size()));
    // The stored test of today keeps its tester.
    reg_->events->setOrder(store::POPEVNT1);
    // The key is the appliance code followed by the date as year, month and day. In the row with
    // the taken date, an overwrite would show up as the tester NEW.
    QVERIFY(reg_->events->seek(code_ + "20240313"));
    QCOMPARE(store::trimmed(reg_->events->text(f::WORKER)), "TODAY");
  }

  void editOpensWithEveryFieldOfTheSelectedTest() {
    addRegister("      0004");
    reg_->events->go(1);
    // These values differ from what could be worked out or taken from the appliance, so the checks
    // show that the window reads the test itself.
    reg_->events->replace({{f::RENEW, engine::Value(ymd(2023, 9, 1))},
                           {f::REFNO, engine::Value(std::string("      0003"))},
                           {f::COMMENTS, engine::Value(std::string("NEW PLUG%/C%%/N%"))}});
    open(1, registers::TestEventUse::Edit);
    QCOMPARE(window_->objectName(), QStringLiteral("editevent"));
    QCOMPARE(window_->windowTitle(), QStringLiteral("Edit Test Result"));
    QVERIFY(box("SERIALNO")->isReadOnly() && box("MANUFACT")->isReadOnly());
    // The appliance holds 0004, so 0003 can only come from the test.
    QCOMPARE(box("Refno")->text(), QStringLiteral("      0003"));
    QCOMPARE(box("Worker")->text().trimmed(), QStringLiteral("OLDER"));
    QCOMPARE(child<forms::DateBox>(*window_, "eDATE")->text(), QStringLiteral("01/03/2023"));
    QCOMPARE(box("period")->text().trimmed(), QStringLiteral("12"));
    // The stored retest date is shown as it is: counting the 12 months of the period from
    // 01/03/2023 would have given 01/03/2024.
    QCOMPARE(child<forms::DateBox>(*window_, "Renew")->text(), QStringLiteral("01/09/2023"));
    // The text is read through the plainText property, so the test needn't know the widget's
    // class. The stored markers appear as one line break.
    QCOMPARE(child<QWidget>(*window_, "Comments")->property("plainText").toString(),
             QStringLiteral("NEW PLUG\n"));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box("Refno")));
  }

  void editSaveRewritesTheTestOrStaysOpen_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("deletedMeanwhile");
    QTest::addColumn<std::vector<Message>>("messages");
    QTest::addColumn<QStringList>("stored");  // appliance 2's test dates, newest first
    QTest::addColumn<QString>("focus");       // empty: the window closed
    const QString today = QStringLiteral("13/03/2024");
    const QString older = QStringLiteral("01/03/2023");
    // A test saved under its own date must not count as a clash with itself.
    QTest::newRow("unchanged") << older << false << std::vector<Message>{}
                               << QStringList{today, older} << QString();
    QTest::newRow("a free date") << "01/05/2024" << false << std::vector<Message>{}
                                 << QStringList{QStringLiteral("01/05/2024"), today} << QString();
    // Appliance 1 has a test on 02/02/2022, but a date is taken only within the same appliance, so
    // this save goes through.
    QTest::newRow("only another appliance's date")
        << "02/02/2022" << false << std::vector<Message>{}
        << QStringList{today, QStringLiteral("02/02/2022")} << QString();
    // The refusal moves the focus to the date, the field to be corrected.
    QTest::newRow("a taken date")
        << today << false
        << std::vector<Message>{warning(
               "Unable to save changes, a test result already exists on this date", "Problem")}
        << QStringList{today, older} << QStringLiteral("eDATE");
    // The focus stays on Save, where the click put it.
    QTest::newRow("no test date") << "" << false
                                  << std::vector<Message>{warning(
                                         "No Test Date Completed, Unable to Save Test Result",
                                         "Test Result NOT Saved")}
                                  << QStringList{today, older} << QStringLiteral("Save");
    QTest::newRow("deleted meanwhile")
        << older << true
        << std::vector<Message>{warning(
               "This test no longer exists; it was deleted on another workstation", "Problem")}
        << QStringList{today} << QStringLiteral("Save");
  }
  void editSaveRewritesTheTestOrStaysOpen() {
    QFETCH(QString, date);
    QFETCH(bool, deletedMeanwhile);
    QFETCH(std::vector<Message>, messages);
    QFETCH(QStringList, stored);
    QFETCH(QString, focus);
    addRegister("      0004");
    // Added last, so the older test of appliance 2 is still record 1.
    reg_->addTest(number10(1), ymd(2022, 2, 2), "DRILL TEST");
    open(1, registers::TestEventUse::Edit);
    // The deletion comes after the window has opened, so the window and its copy still hold a test
    // that is gone from the events table.
    if (deletedMeanwhile) {
      reg_->events->go(1);
      reg_->events->deleteRecord();
    }
    box("Desc")->setText(QStringLiteral("BIG KETTLE"));
    box("Worker")->setText(QStringLiteral("EDITED"));
    // Starting from another field makes the later focus check mean something, since the click or
    // the refusal has to move the focus.
    box("Refno")->setFocus();
    child<forms::DateBox>(*window_, "eDATE")->setText(date);
    QTest::mouseClick(child<QPushButton>(*window_, "Save"), Qt::LeftButton);
    QCOMPARE(messages_->shown(), messages);
    QCOMPARE(window_->isVisible(), !focus.isEmpty());
    if (!focus.isEmpty()) {
      QTRY_COMPARE(QApplication::focusWidget()->objectName(), focus);
    }
    // Holds for the refused rows too: the appliance's details are stored whatever becomes of the
    // test.
    QCOMPARE(store::trimmed(reg_->assets->text(f::DESCRIP)), "BIG KETTLE");
    QCOMPARE(reg_->assets->text(f::REFNO), "      0004");
    QStringList dates;
    QStringList workers;
    reg_->events->setOrder(store::POPEVNT1);
    // The order rises by date within an appliance, so walking back from the bottom gives the
    // newest first, as the expected lists are written.
    for (reg_->events->goBottom(); !reg_->events->bof(); reg_->events->skip(-1)) {
      // The table also holds appliance 1's test, which would otherwise add a date.
      if (reg_->events->text(f::ASSETNO) != code_) continue;
      dates << common::formatDate(reg_->events->date(f::EDATE));
      workers << QString::fromStdString(store::trimmed(reg_->events->text(f::WORKER)));
    }
    QCOMPARE(dates, stored);
    // A refused save must leave no trace of the typed tester in appliance 2's tests; a save that
    // closed the window must have written it.
    QVERIFY(!workers.contains(QStringLiteral("EDITED")) || focus.isEmpty());
    if (focus.isEmpty()) {
      QVERIFY(workers.contains(QStringLiteral("EDITED")));
      // After a successful save the copy has to agree with the events table, in dates and in
      // order.
      QCOMPARE(copyDates(), stored);
    }
  }
};

// Makes the main function with a QApplication, which the widgets need, and runs init and cleanup
// around each data row.
QTEST_MAIN(TestEventWindowTest)
#include "test_event_window_test.moc"
