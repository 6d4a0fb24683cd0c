// ASSETS on the offscreen platform: opening in description order, the header clicks, find in
// the three orders, the comments box, the test summary, Delete with and without tests, the
// add, edit and test-list windows reached through the navigator, and paging a large register.
#include "register/windows/register_window.h"

#include <QApplication>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <memory>

#include "common/date_text.h"
#include "common/memo_text.h"
#include "common/run_state.h"
#include "forms/edit_box.h"
#include "forms/end_of_program.h"
#include "forms/navigator.h"
#include "forms/paged_grid.h"
#include "forms/paged_grid_model.h"
#include "forms/service_registry.h"
#include "forms/testing/scripted_services.h"
#include "forms/testing/widget_lookup.h"
#include "forms/text_box.h"
#include "projects/project/project_test_support.h"
#include "register/register_test_support.h"
#include "store/conversions.h"
#include "store/field_text.h"

using namespace voltrell;
using namespace voltrell::registers::testing;
using forms::child;
using forms::Message;
using forms::MessageAnswer;
using forms::MessageButtons;
using forms::MessageIcon;
namespace f = store::fields;

// A test usually fills the tables with addRegister(), sets the navigator callbacks it needs, calls
// open() and then acts through keys, clicks or the grid. Results are read in two ways that must
// agree: current() asks which record the shared table is on, highlighted() asks which row the grid
// marks.
class RegisterWindowTest : public QObject {
  Q_OBJECT

 private:
  // Kept through pointers so that init() can build a new set for each test and cleanup() can take
  // it down in a chosen order.
  std::unique_ptr<projects::testing::ProjectDatabase> db_;
  std::unique_ptr<QTemporaryDir> temp_;
  std::unique_ptr<store::DataFolder> folder_;
  std::unique_ptr<forms::ScriptedMessages> messages_;
  std::unique_ptr<forms::ScopedService<forms::MessageService>> scope_;
  common::RunState state_;
  forms::Navigator windows_;
  std::unique_ptr<registers::RegisterWindow> window_;

  // Five appliances; in description order DRILL(2), KETTLE(3), KETTLE(1), KEYBOARD(4), TOASTER(5).
  void addRegister() {
    // Local handles, closed on return and so before open(). The two kettles are entered as 1 and 3
    // but listed as 3 and 1, which tells list order from order of entry. The references cover a
    // four-digit number, a five-digit one, plain letters and none at all.
    auto assets = db_->open(store::POPASSET);
    addAsset(*assets, {.code = 1,
                       .descrip = "KETTLE",
                       .serialno = "S200",
                       .manufact = "ACME",
                       .refno = "      0041",
                       .comments = "HOT%/C%%/N%"});
    addAsset(*assets, {.code = 2, .descrip = "DRILL", .serialno = "S100", .refno = "      0001"});
    addAsset(*assets, {.code = 3, .descrip = "KETTLE", .serialno = "A900", .refno = "     10000"});
    addAsset(*assets, {.code = 4, .descrip = "KEYBOARD", .serialno = "S150", .refno = "ABCDE"});
    addAsset(*assets, {.code = 5, .descrip = "TOASTER", .serialno = "T1"});
    auto events = db_->open(store::POPEVENT);
    // Both tests belong to appliance 2, the first in the list, and are entered oldest first, while
    // the summary is expected newest first.
    addTest(*events, {.asset = 2,
                      .edate = ymd(2023, 3, 1),
                      .worker = "JO",
                      .renew = ymd(2024, 3, 1),
                      .refno = "      0001"});
    addTest(*events, {.asset = 2,
                      .edate = ymd(2024, 3, 1),
                      .worker = "SAM",
                      .renew = ymd(2025, 3, 1),
                      .refno = "      0001"});
  }

  // Call it once the records and callbacks are in place; the tests look at the buttons and the
  // list straight after it.
  void open() {
    window_ = std::make_unique<registers::RegisterWindow>(state_, *folder_, windows_, nullptr);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }

  forms::PagedGrid* grid() const { return child<forms::PagedGrid>(*window_, "Grid1"); }
  // The CODE of the appliance the grid highlights, trimmed.
  QString highlighted() const {
    forms::PagedGrid* view = grid();
    // No highlighted row gives an empty string, which matches no code.
    if (!view->currentIndex().isValid()) return {};
    auto& table = view->gridModel()->table();
    // Reading the highlighted row moves the table that the window itself uses, so its place is
    // noted and restored. Otherwise a later current() would report the highlighted row and hide a
    // disagreement between the two.
    const std::uint32_t was = table.recno();
    view->gridModel()->makeRowCurrent(view->currentIndex().row());
    const QString code = QString::fromStdString(store::trimmed(table.text(f::CODE)));
    table.go(was);
    return code;
  }
  // The code of the record the table stands on, whatever the grid highlights. Past the end, as in
  // an empty register, it is an empty string.
  QString current() const {
    auto& table = grid()->gridModel()->table();
    return table.eof() ? QString() : QString::fromStdString(store::trimmed(table.text(f::CODE)));
  }
  // A header that supplies no brush reads as black too, since that is the colour of a default
  // QBrush.
  QColor headerColour(int section) const {
    return grid()
        ->model()
        ->headerData(section, Qt::Horizontal, Qt::ForegroundRole)
        .value<QBrush>()
        .color();
  }
  // Aims at the middle of the section. The click goes to the header's viewport, the widget that
  // receives mouse events in a Qt item view.
  void clickHeader(int section) {
    QHeaderView* header = grid()->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
  }
  // Each keystroke sends the focus to the list; the user returns to the box (which selects
  // its whole text) and goes to its end before typing the next character.
  void typeInFind(const QString& text) {
    auto* find = child<forms::TextBox>(*window_, "FindAsset");
    for (const QChar c : text) {
      find->setFocus();
      QCOMPARE(find->selectedText(), find->text());
      // Drops the selection. Without it the next character would replace the text, and typing KEY
      // would end as Y instead of growing from K to KE to KEY.
      QTest::keyClick(find, Qt::Key_End);
      QTest::keyClicks(find, QString(c));
    }
  }
  // Selecting a row moves the table, so current() tells when the right one is reached. It tries
  // the rows the model holds now, which in a large register is one page.
  void selectRowOf(const QString& code) {
    for (int row = 0; row < grid()->model()->rowCount(); ++row) {
      grid()->setCurrentIndex(grid()->model()->index(row, 0));
      if (current() == code) return;
    }
    QFAIL("appliance not listed");
  }

 private slots:
  void init() {
    forms::clearEndRequest();
    common::setDateOrderInForce(common::DateOrder::British);
    db_ = std::make_unique<projects::testing::ProjectDatabase>();
    temp_ = std::make_unique<QTemporaryDir>();
    qputenv("VOLTRELL_HOME", db_->program().toUtf8());
    // The state is a plain member that lasts across tests, so an appliance number left by the
    // previous one has to be wiped.
    state_ = common::RunState();
    state_.datalocation = db_->folder();
    state_.whereami = db_->program();
    // Ends in a slash because file names are appended directly, as with TMPEVENT.DBF below.
    state_.tempdir = temp_->path() + QLatin1Char('/');
    folder_ = std::make_unique<store::DataFolder>(db_->folder());
    messages_ = std::make_unique<forms::ScriptedMessages>();
    scope_ = std::make_unique<forms::ScopedService<forms::MessageService>>(*messages_);
    // Drops the callbacks of the previous test, some of which hold references to local variables
    // that no longer exist.
    windows_ = {};
  }
  void cleanup() {
    // The window was given a reference to the data folder, so it has to go first.
    window_.reset();
    folder_.reset();
    scope_.reset();
    forms::clearEndRequest();
  }

  void opensInDescriptionOrderOnTheFirstApplianceWithItsSummary() {
    addRegister();
    open();
    QCOMPARE(window_->windowTitle(), QStringLiteral("Main Appliance Register"));
    // The first by description is the drill, code 2, not the first one entered.
    QCOMPARE(current(), QStringLiteral("2"));
    QCOMPARE(highlighted(), QStringLiteral("2"));
    QCOMPARE(window_->focusWidget(), grid());
    // Blue marks the column that sets the order, here Description, and black the others.
    QCOMPARE(headerColour(2), QColor(0, 0, 255));
    QCOMPARE(headerColour(0), QColor(0, 0, 0));
    QStringList headers;
    for (int c = 0; c < grid()->model()->columnCount(); ++c) {
      headers << grid()->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    QCOMPARE(headers, QStringLiteral(
                          "Reg. Ref No.|Serial No.|Description|Maker|Date Purchased|Date Scrapped|"
                          "Supplier")
                          .split(QLatin1Char('|')));
    // The cell shows the reference with its leading blanks, as stored.
    QCOMPARE(grid()->model()->index(0, 0).data().toString(), QStringLiteral("      0001"));
    QCOMPARE(child<QPlainTextEdit>(*window_, "ListEvents")->toPlainText(),
             QStringLiteral("Date       Tested by            Next Test\n"
                            "01/03/2024 SAM                  01/03/2025\n"
                            "01/03/2023 JO                   01/03/2024\n"));
    QVERIFY(child<QPlainTextEdit>(*window_, "ListEvents")->isReadOnly());
    // The windows not reached through the navigator yet are shown disabled.
    for (const char* name : {"AddAsset", "EditAsset", "Events", "PrintBtn"}) {
      QVERIFY2(!child<QPushButton>(*window_, name)->isEnabled(), name);
    }
    // Delete opens no other window, so it needs no callback to be enabled.
    QVERIFY(child<QPushButton>(*window_, "Delete")->isEnabled());
    QCOMPARE(child<QPushButton>(*window_, "AddAsset")->text(),
             QStringLiteral("&Add Appliance / Test Results"));
    QCOMPARE(child<QPushButton>(*window_, "Events")->text(),
             QStringLiteral("Re&view Test Events..."));

    // Appliance 1 has comments but no tests. Its summary is wholly empty, without even the heading
    // line.
    selectRowOf(QStringLiteral("1"));
    QCOMPARE(child<forms::EditBox>(*window_, "COMMENTS")->toPlainText(), QStringLiteral("HOT\n"));
    QVERIFY(child<QPlainTextEdit>(*window_, "ListEvents")->toPlainText().isEmpty());
  }

  void headerClicksKeepTheApplianceAndMoveTheBlueHeader() {
    addRegister();
    open();
    selectRowOf(QStringLiteral("4"));
    clickHeader(1);  // "Serial No."
    QCOMPARE(current(), QStringLiteral("4"));
    QCOMPARE(highlighted(), QStringLiteral("4"));
    // The orders seen in this test are POPASS3 by serial number, POPASS4 by reference and POPASS2
    // by description, the one in force on opening.
    QCOMPARE(grid()->gridModel()->table().order(), std::string(store::POPASS3));
    QCOMPARE(headerColour(1), QColor(0, 0, 255));
    QCOMPARE(headerColour(2), QColor(0, 0, 0));
    // A900 sorts before the serial numbers beginning with S, so the list was really reordered and
    // not just recoloured.
    QCOMPARE(grid()->model()->index(0, 1).data().toString(), QStringLiteral("A900"));
    clickHeader(3);  // "Maker" does nothing
    QCOMPARE(grid()->gridModel()->table().order(), std::string(store::POPASS3));
    QCOMPARE(headerColour(1), QColor(0, 0, 255));
    clickHeader(0);
    QCOMPARE(grid()->gridModel()->table().order(), std::string(store::POPASS4));
    QCOMPARE(headerColour(0), QColor(0, 0, 255));
    QCOMPARE(headerColour(1), QColor(0, 0, 0));
    clickHeader(2);
    QCOMPARE(grid()->gridModel()->table().order(), std::string(store::POPASS2));
    QCOMPARE(headerColour(2), QColor(0, 0, 255));
    // After three changes of order the appliance chosen at the start is still the current one.
    QCOMPARE(current(), QStringLiteral("4"));
    QCOMPARE(window_->focusWidget(), grid());
  }

  void findMovesToTheFirstMatchInTheOrder_data() {
    QTest::addColumn<int>("header");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("found");
    // Both kettles match K, and 3 stands before 1 in this order.
    QTest::newRow("description K") << 2 << QStringLiteral("K") << QStringLiteral("3");
    QTest::newRow("description KEY") << 2 << QStringLiteral("KEY") << QStringLiteral("4");
    // Nothing begins with Z, so the list stays on 5, where the test starts.
    QTest::newRow("description no match") << 2 << QStringLiteral("Z") << QStringLiteral("5");
    QTest::newRow("description typed lower case")
        << 2 << QStringLiteral("key") << QStringLiteral("4");
    // S1 fits both S100 and S150; the first in serial order is S100, appliance 2.
    QTest::newRow("serial S1") << 1 << QStringLiteral("S1") << QStringLiteral("2");
    // Each keystroke searches again: S and S1 reach S100, S15 reaches S150 on appliance 4, and
    // S15X finds nothing and leaves it there.
    QTest::newRow("serial then no match keeps the last found")
        << 1 << QStringLiteral("S15X") << QStringLiteral("4");
    // References are stored right-justified in ten characters but typed without the blanks, and
    // the beginning is enough: 004 finds 0041.
    QTest::newRow("reference 0001") << 0 << QStringLiteral("0001") << QStringLiteral("2");
    QTest::newRow("reference 004") << 0 << QStringLiteral("004") << QStringLiteral("1");
    // Five digits leave one leading blank fewer than four, and the search has to allow for that.
    QTest::newRow("reference beyond 9999") << 0 << QStringLiteral("10000") << QStringLiteral("3");
  }
  void findMovesToTheFirstMatchInTheOrder() {
    QFETCH(int, header);
    QFETCH(QString, typed);
    QFETCH(QString, found);
    addRegister();
    open();
    // Starts at the far end of the description order, so reaching any other appliance takes a real
    // move.
    selectRowOf(QStringLiteral("5"));
    clickHeader(header);
    typeInFind(typed);
    QCOMPARE(current(), found);
    QCOMPARE(highlighted(), found);
    QCOMPARE(window_->focusWidget(), grid());
    // What was typed stays in the box in capitals even though the focus has moved to the list.
    QCOMPARE(child<forms::TextBox>(*window_, "FindAsset")->text(), typed.toUpper());
  }

  void leavingTheCommentsBoxStoresTheEscapedText() {
    {
      auto assets = db_->open(store::POPASSET);
      // Holds a lower-case escape, trailing blanks and two raw line ends, to show what storing
      // makes of each.
      addAsset(*assets, {.code = 1, .descrip = "KETTLE", .comments = "it%/l%s  \r\n\r\n"});
      addAsset(*assets, {.code = 2, .descrip = "LAMP"});
    }
    open();
    auto* comments = child<forms::EditBox>(*window_, "COMMENTS");
    QCOMPARE(comments->toPlainText(), QStringLiteral("it's  \n\n"));
    comments->setFocus();
    // Leaving the box stores the text even when nothing was typed. The escape becomes upper case,
    // the two blanks stay, and the two line ends shrink to one escaped pair.
    grid()->setFocus();  // left without typing
    auto& table = grid()->gridModel()->table();
    QCOMPARE(QString::fromStdString(table.text(f::COMMENTS)), QStringLiteral("it%/L%s  %/C%%/N%"));

    comments->setFocus();
    // Goes to the very end, so the new words follow the single line end that is left.
    QTest::keyClick(comments, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(comments, QStringLiteral(" \"ok\""));
    child<forms::TextBox>(*window_, "FindAsset")->setFocus();
    QCOMPARE(current(), QStringLiteral("1"));
    // Compared after decoding, so the check does not depend on how the quotation marks are
    // escaped.
    QCOMPARE(common::UNCODETEXT(QString::fromStdString(table.text(f::COMMENTS))),
             QStringLiteral("it's  \r\n \"ok\"\r\n"));
    // The next appliance's box starts from its own comments.
    selectRowOf(QStringLiteral("2"));
    QVERIFY(comments->toPlainText().isEmpty());

    // Typing and closing the window with Escape from the box keeps what was typed.
    comments->setFocus();
    // Escape is pressed inside the box, so the focus has not moved to another widget by the time
    // the window closes. The words must still be stored, with a line end added.
    QTest::keyClicks(comments, QStringLiteral("last words"));
    QTest::keyClick(comments, Qt::Key_Escape);
    QVERIFY(!window_->isVisible());
    QCOMPARE(QString::fromStdString(table.text(f::COMMENTS)), QStringLiteral("last words%/C%%/N%"));
  }

  void typedCommentsGoToTheirApplianceWhenTheListIsScrolledAway() {
    {
      auto assets = db_->open(store::POPASSET);
      // Enough records for the list to run past one page, without which it could not scroll.
      for (int n = 1; n <= 200; ++n)
        addAsset(*assets, {.code = n, .descrip = "ITEM " + number10(n)});
    }
    open();
    auto* comments = child<forms::EditBox>(*window_, "COMMENTS");
    auto& table = grid()->gridModel()->table();
    // Types into the box, scrolls the list to another appliance, then checks that the text was
    // stored with the one left behind and that the box starts empty for the new one.
    const auto typeAndScroll = [&](const QString& text, const std::function<void()>& scroll) {
      const QString was = current();
      comments->setFocus();
      QTest::keyClicks(comments, text);
      scroll();
      QVERIFY(current() != was);
      QCOMPARE(comments->toPlainText(), QString());
      // The look-up below changes both the order and the record of the window's own table, so both
      // are put back before the next round.
      const std::uint32_t now = table.recno();
      table.setOrder(store::POPASS1);
      // This order is searched by code, right-justified in ten characters: appliance 1 is sought
      // as nine blanks and a 1.
      QVERIFY(table.seek(store::tableBytes(table, was.rightJustified(10))));
      QCOMPARE(QString::fromStdString(table.text(f::COMMENTS)), text + QStringLiteral("%/C%%/N%"));
      table.setOrder(store::POPASS2);
      table.go(now);
    };
    typeAndScroll(QStringLiteral("BY WHEEL"), [&] {
      // One notch downwards, sent straight to the list's viewport, so the text is still in the box
      // being edited when the list moves.
      QWheelEvent wheel(QPointF(20, 20), grid()->viewport()->mapToGlobal(QPointF(20, 20)), {},
                        {0, -120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
      QApplication::sendEvent(grid()->viewport(), &wheel);
    });
    // Starts from the appliance the wheel reached and moves one page by the bar, again without a
    // click that would take the focus.
    typeAndScroll(QStringLiteral("BY BAR"),
                  [&] { grid()->pageBar()->triggerAction(QAbstractSlider::SliderPageStepAdd); });
  }
  void commentsTypedBeforeAnAccessKeyDeleteStayWithTheirAppliance() {
    addRegister();
    open();
    selectRowOf(QStringLiteral("4"));  // KEYBOARD, no tests; the one before it is KETTLE(1)
    auto* comments = child<forms::EditBox>(*window_, "COMMENTS");
    comments->setFocus();
    QTest::keyClicks(comments, QStringLiteral("GONE WITH IT"));
    // One answer is enough, as the closing message that the appliance was deleted has just an OK
    // button.
    messages_->answer(MessageAnswer::Yes);
    child<QPushButton>(*window_, "Delete")->click();  // Alt+D: the box keeps the focus
    QCOMPARE(current(), QStringLiteral("1"));
    // Appliance 1 becomes current after the deletion, and text typed for 4 must not overwrite its
    // comments.
    QCOMPARE(QString::fromStdString(grid()->gridModel()->table().text(f::COMMENTS)),
             QStringLiteral("HOT%/C%%/N%"));
    QCOMPARE(comments->toPlainText(), QStringLiteral("HOT\n"));
  }

  void deleteAsksFirstAndRefusesAnApplianceWithTests() {
    addRegister();
    open();
    const Message question{QStringLiteral("Are You Sure"), QStringLiteral("Delete Appliance"),
                           MessageIcon::Exclamation, MessageButtons::YesNo};
    // No leaves it, with or without tests.
    messages_->answer(MessageAnswer::No);
    // Appliance 2 has tests, yet the question still comes first. With No as the answer, the tests
    // are not mentioned.
    QTest::mouseClick(child<QPushButton>(*window_, "Delete"), Qt::LeftButton);
    QCOMPARE(messages_->shown(), (std::vector<Message>{question}));
    QCOMPARE(current(), QStringLiteral("2"));

    messages_->answer(MessageAnswer::Yes);
    QTest::mouseClick(child<QPushButton>(*window_, "Delete"), Qt::LeftButton);
    QCOMPARE(
        messages_->shown().back(),
        (Message{QStringLiteral("Test Events exist, unable to delete Appliance"),
                 QStringLiteral("Events Exist"), MessageIcon::Exclamation, MessageButtons::Ok}));
    QCOMPARE(current(), QStringLiteral("2"));
    QCOMPARE(grid()->model()->rowCount(), 5);

    // It has no tests, so this time Yes goes through.
    selectRowOf(QStringLiteral("4"));  // KEYBOARD, after KETTLE(1)
    messages_->answer(MessageAnswer::Yes);
    QTest::mouseClick(child<QPushButton>(*window_, "Delete"), Qt::LeftButton);
    // Five in all: the question answered No, the question and the refusal, then the question and
    // the confirmation. The third question is therefore at index 3.
    QCOMPARE(messages_->shown().size(), std::size_t{5});
    QCOMPARE(messages_->shown().at(3), question);
    QCOMPARE(messages_->shown().back(),
             (Message{QStringLiteral("Appliance Deleted"), QStringLiteral("Done"),
                      MessageIcon::Exclamation, MessageButtons::Ok}));
    // The list moves to the appliance before the deleted one, KETTLE(1), rather than on to
    // TOASTER(5).
    QCOMPARE(current(), QStringLiteral("1"));
    QCOMPARE(highlighted(), QStringLiteral("1"));
    QCOMPARE(grid()->model()->rowCount(), 4);
    QCOMPARE(window_->focusWidget(), grid());
  }

  void anEmptyRegisterDisablesDelete() {
    // Given so that Edit could be enabled at all. It stays enabled on an empty register, while
    // Delete does not.
    windows_.editAsset = [](common::RunState&, store::DataFolder&, const forms::RegisterTables&,
                            QWidget*) {};
    open();
    QVERIFY(!child<QPushButton>(*window_, "Delete")->isEnabled());
    QVERIFY(child<QPushButton>(*window_, "EditAsset")->isEnabled());
    QCOMPARE(grid()->model()->rowCount(), 0);
    QVERIFY(child<QPlainTextEdit>(*window_, "ListEvents")->toPlainText().isEmpty());
  }

  void addShowsTheSavedApplianceOrTheOneBeforeInTheSameOrder_data() {
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("current");
    // The callback's answer is a code in ten characters. Ten blanks mean that nothing was saved,
    // and the list returns to appliance 4, where it was.
    QTest::newRow("saved and returned") << QStringLiteral("         3") << QStringLiteral("3");
    QTest::newRow("closed with its close button")
        << QStringLiteral("          ") << QStringLiteral("4");
  }
  void addShowsTheSavedApplianceOrTheOneBeforeInTheSameOrder() {
    QFETCH(QString, saved);
    QFETCH(QString, current);
    addRegister();
    QString handed;
    // Plays the add window: it notes the number handed over, leaves the table in another order on
    // another record, and returns the row's answer.
    windows_.addAsset = [&](common::RunState& state, store::DataFolder&,
                            const forms::RegisterTables& tables, QWidget*) {
      handed = state.assetno;
      tables.assets.setOrder(store::POPASS1);
      tables.assets.goTop();  // the add window's look-ups move the table
      return saved;
    };
    open();
    // Serial order differs both from the opening order and from the one the callback sets, so
    // finding it again at the end proves it was restored.
    clickHeader(1);
    selectRowOf(QStringLiteral("4"));
    QTest::mouseClick(child<QPushButton>(*window_, "AddAsset"), Qt::LeftButton);
    QCOMPARE(handed, QStringLiteral("         4"));
    // The answer is kept in the run state as it came, the blank one included.
    QCOMPARE(state_.assetno, saved);
    // The fetched variable has the same name as the helper and hides it, hence the explicit this.
    QCOMPARE(this->current(), current);
    QCOMPARE(highlighted(), current);
    QCOMPARE(grid()->gridModel()->table().order(), std::string(store::POPASS3));
    QCOMPARE(window_->focusWidget(), grid());
  }

  void editRedrawsTheListWithTheChangedAppliance() {
    addRegister();
    windows_.editAsset = [](common::RunState& state, store::DataFolder&,
                            const forms::RegisterTables& tables, QWidget*) {
      QCOMPARE(state.assetno, QStringLiteral("         2"));
      // Writes to the current record without moving the table, so the button must have left it on
      // appliance 2.
      tables.assets.replace(f::SUPPLIER, engine::Value(std::string("NEW SUPPLIER")));
    };
    open();
    QTest::mouseClick(child<QPushButton>(*window_, "EditAsset"), Qt::LeftButton);
    // Column 6 is Supplier and row 0 the drill. The new text shows without reopening the window.
    QCOMPARE(grid()->model()->index(0, 6).data().toString(), QStringLiteral("NEW SUPPLIER"));
    QCOMPARE(current(), QStringLiteral("2"));
  }

  void theTestListGetsACopyAndTheReferenceFollowsTheLatestTest() {
    addRegister();
    // Starts at a value no record count can have, so a callback that never ran is told apart from
    // an empty copy.
    int copied = -1;
    windows_.testEvents = [&](common::RunState& state, store::DataFolder&,
                              const forms::RegisterTables& tables, QWidget*) {
      // The copy has to be in the temporary folder before the test list opens, and it holds both
      // tests of appliance 2.
      auto copy =
          engine::Table::open(store::nativePath(state.tempdir + QStringLiteral("TMPEVENT.DBF")));
      copied = static_cast<int>(copy->recordCount());
      tables.events.setOrder(store::POPEVNT1);
      tables.events.goBottom();
      tables.events.deleteRecord();  // the 2024 test of appliance 2
      // Once the 2024 test is deleted, this one of September 2023 is the latest, ahead of March
      // 2023. The appliance's reference must therefore change from 0001 to 0077 when the list
      // returns.
      addTest(tables.events, {.asset = 2, .edate = ymd(2023, 9, 1), .refno = "      0077"});
    };
    open();
    QVERIFY(child<QPushButton>(*window_, "Events")->isEnabled());
    QTest::mouseClick(child<QPushButton>(*window_, "Events"), Qt::LeftButton);
    QCOMPARE(copied, 2);
    QCOMPARE(state_.assetno, QStringLiteral("         2"));
    QCOMPARE(current(), QStringLiteral("2"));
    QCOMPARE(grid()->model()->index(0, 0).data().toString(), QStringLiteral("      0077"));
    QVERIFY(child<QPlainTextEdit>(*window_, "ListEvents")
                ->toPlainText()
                .contains(QStringLiteral("01/09/2023")));
  }

  void aLargeRegisterPagesWithTheKeysReadingOnlyPages() {
    {
      // Opened exclusively and filled in one batch, which is committed before the block closes the
      // table for the window to open.
      auto assets =
          engine::Table::open(store::nativePath(db_->folder() + QStringLiteral("POPASSET.DBF")),
                              {.mode = engine::OpenMode::Exclusive});
      engine::AppendBatch batch(*assets);
      // The numbers are padded to ten characters, so description order is also number order and a
      // code tells the position in the list.
      for (int n = 1; n <= 3000; ++n)
        addAsset(*assets, {.code = n, .descrip = "ITEM " + number10(n)});
      batch.commit();
    }
    open();
    forms::PagedGridModel* model = grid()->gridModel();
    const std::uint64_t opened = model->rowsRead();
    // Opening may read a few pages' worth of rows, far fewer than the 3000 stored.
    QVERIFY2(opened < 200, qPrintable(QString::number(opened)));
    QTest::keyClick(grid(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(current(), QStringLiteral("3000"));
    QCOMPARE(highlighted(), QStringLiteral("3000"));
    // Down on the last appliance stays there and does not run past the end.
    QTest::keyClick(grid(), Qt::Key_Down);
    QCOMPARE(current(), QStringLiteral("3000"));
    QTest::keyClick(grid(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(current(), QStringLiteral("1"));
    // The model's row count is the page size, not the size of the register.
    const int rows = model->rowCount();
    // Starting on 1, rows + 2 steps end on rows + 3, past the first page. With 20 rows that is 22
    // steps to appliance 23, and Page Down then leads to 43.
    for (int n = 0; n < rows + 2; ++n) QTest::keyClick(grid(), Qt::Key_Down);
    QCOMPARE(current(), QString::number(rows + 3));
    QCOMPARE(highlighted(), QString::number(rows + 3));
    QTest::keyClick(grid(), Qt::Key_PageDown);
    QCOMPARE(current(), QString::number(2 * rows + 3));
    QTest::keyClick(grid(), Qt::Key_PageUp);
    QCOMPARE(current(), QString::number(rows + 3));
    // Fifteen keystrokes, each with its own search. The gap is one blank plus the six that pad
    // 2500 to ten characters.
    typeInFind(QStringLiteral("ITEM       2500"));
    QCOMPARE(current(), QStringLiteral("2500"));
    QCOMPARE(highlighted(), QStringLiteral("2500"));
    // Covers all the moves since opening, the jumps to both ends and the find included. Reading
    // the table through even once would exceed the limit.
    QVERIFY2(model->rowsRead() - opened < 1000,
             qPrintable(QString::number(model->rowsRead() - opened)));
    grid()->pageBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    QCOMPARE(current(), QStringLiteral("1"));
  }
};

QTEST_MAIN(RegisterWindowTest)
#include "register_window_test.moc"
