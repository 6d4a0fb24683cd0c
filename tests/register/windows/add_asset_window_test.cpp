// ADDASSET on the offscreen platform, as a new user drives it: the compact and full states,
// the refusals of "More...", a new appliance numbered in an empty register, an existing one
// located from the register's current appliance, a serial number held only with another maker,
// the overwrite of a test on its date, a save without test date, "Save & Continue" twice and
// the close button. Today is 13 March 2024 (VOLTRELL_TODAY).
#include "register/windows/add_asset_window.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "common/date_text.h"
#include "forms/date_box.h"
#include "forms/end_of_program.h"
#include "forms/service_registry.h"
#include "forms/testing/scripted_services.h"
#include "forms/testing/widget_lookup.h"
#include "forms/text_box.h"
#include "register/register_fixture.h"
#include "store/conversions.h"

using namespace voltrell;
using forms::child;
using forms::Message;
using forms::MessageIcon;
using registers::AddAssetWindow;
using registers::testing::number10;
using registers::testing::ymd;
namespace f = store::fields;

namespace {

// Drives AddAssetWindow through its named widgets and compares what it shows, which messages it
// gives and what it leaves in the two tables. For each test, init builds a fresh register and puts
// scripted messages in place of real message boxes. A test adds its records and chooses the
// current appliance before it calls open(), because the window takes its first values from that
// appliance. "More..." then leads to the full state, from which a save, "Save & Continue" or a
// close button leads on.
const QString kPrompt = QStringLiteral("Enter Serial No. and click on 'More...'");

// Messages are compared whole, so a wrong title or icon fails a test just as a wrong text does.
Message warning(const char* text, const char* title) {
  return {QString::fromLatin1(text), QString::fromLatin1(title), MessageIcon::Exclamation};
}

// The message that a successful "More..." gives: the reference number for the entry, ten
// characters wide as it is stored. It therefore comes first in the lists of tests that get past
// "More...".
Message reference(const char* refno) {
  return {QString::fromLatin1(refno), QStringLiteral("Register No. Ref"), MessageIcon::None};
}

}  // namespace

// Qt Test runs the private slots as tests, with init before each one and cleanup after it. All of
// them share one object of this class, so whatever a test changes in the members must be set again
// in init.
class AddAssetWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    forms::clearEndRequest();
    common::setDateOrderInForce(common::DateOrder::British);
    reg_ = std::make_unique<registers::testing::Register>();
    // Points the program's home at this test's database; it is set before any window is created.
    qputenv("VOLTRELL_HOME", reg_->database.program().toUtf8());
    messages_ = std::make_unique<forms::ScriptedMessages>();
    // Puts the scripted messages in force for as long as scope_ lives, so they must not be
    // destroyed before it.
    scope_ = std::make_unique<forms::ScopedService<forms::MessageService>>(*messages_);
    redraws_ = 0;
  }
  // The order matters: the window goes first because it refers to the tables of reg_ and gives its
  // messages through the service that scope_ installed.
  void cleanup() {
    window_.reset();
    scope_.reset();
    reg_.reset();
  }

  void opensCompactOnTheRegistersCurrentAppliance() {
    reg_->addAppliance(number10(6), "SN6", "ACME", "LAMP", "      0002");
    reg_->addAppliance(number10(7), "SN7", "BOSCH", "DRILL", "      0005");
    // Makes SN7 current explicitly, so the values checked below come from the chosen record.
    reg_->assets->go(2);
    AddAssetWindow& window = open();
    QCOMPARE(window.windowTitle(), QStringLiteral("Add Appliance / Test Result"));
    QCOMPARE(window.statusLine()->text(), kPrompt);
    QCOMPARE(box("SERIALNO")->text().trimmed(), QStringLiteral("SN7"));
    QCOMPARE(box("MANUFACT")->text().trimmed(), QStringLiteral("BOSCH"));
    QCOMPARE(box("SERIALNO")->maxLength(), 30);
    QVERIFY(box("SERIALNO")->options().upperCase);
    QVERIFY(!box("SERIALNO")->isReadOnly());
    QCOMPARE(button("More")->text(), QStringLiteral("&More..."));
    for (const char* shown : {"SERIALNO", "MANUFACT", "More", "Quit1"}) {
      QVERIFY2(widget(shown)->isVisible(), shown);
    }
    // These widgets exist already in the compact state and are only hidden, so they can be looked
    // up before "More..." is pressed.
    for (const char* hidden : {"Desc", "SUPPLIER", "Refno", "VisualTest", "EARTHBONDDROP", "eDATE",
                               "Save", "Continue", "Quit2", "assetCOMMENTS"}) {
      QVERIFY2(!widget(hidden)->isVisible(), hidden);
    }
    // Focus arrives through the event loop, so the check is repeated for a while instead of being
    // made once.
    QTRY_COMPARE(QApplication::focusWidget(), widget("SERIALNO"));
  }

  void moreRefusesAMissingSerialNumberOrMaker() {
    AddAssetWindow& window = open();
    // Blanks only count as no serial number.
    box("SERIALNO")->setText(QStringLiteral("   "));
    button("More")->click();
    box("SERIALNO")->setText(QStringLiteral("SN1"));
    box("MANUFACT")->clear();
    button("More")->click();
    // The serial number is checked before the maker. No reference message appears in the list, so
    // neither press got past the refusal.
    QCOMPARE(
        messages_->shown(),
        (std::vector<Message>{
            warning("You must complete the Serial No. to add an appliance", "Complete Serial No."),
            warning("You must complete the Manufacturer Name to add an appliance",
                    "Complete Manufacturer Name.")}));
    QTRY_COMPARE(QApplication::focusWidget(), widget("MANUFACT"));
    QVERIFY(!widget("Save")->isVisible());
    QCOMPARE(window.statusLine()->text(), kPrompt);
  }

  void theFirstApplianceOfAnEmptyRegisterIsNumberedOne() {
    AddAssetWindow& window = open();
    QVERIFY(box("SERIALNO")->text().trimmed().isEmpty());
    // Typed as key presses in lower case, because the change to capitals that is checked next
    // belongs to typing.
    typeIdentity("sn-100", "acme");
    QCOMPARE(box("SERIALNO")->text(), QStringLiteral("SN-100"));
    button("More")->click();
    QCOMPARE(messages_->shown(), std::vector<Message>{reference("      0001")});
    QCOMPARE(window.statusLine()->text(), QStringLiteral("New Appliance Being Added"));
    QCOMPARE(child<QLabel>(window, "lblTestResult")->text(), QStringLiteral("Initial Test Result"));
    QVERIFY(box("SERIALNO")->isReadOnly() && box("MANUFACT")->isReadOnly());
    QVERIFY(!widget("More")->isVisible() && !widget("Quit1")->isVisible());
    QVERIFY(widget("Save")->isVisible() && widget("Continue")->isVisible());
    // A single & marks the shortcut letter and && shows as one ampersand, so this button reads
    // "Save  & Return" with S as its key.
    QCOMPARE(button("Save")->text(), QStringLiteral("&Save  && Return"));
    QCOMPARE(button("Continue")->text(), QStringLiteral("Save && &Continue"));
    QCOMPARE(box("Refno")->text(), QStringLiteral("      0001"));
    QCOMPARE(child<forms::DateBox>(window, "eDATE")->date(), ymd(2024, 3, 13));
    QCOMPARE(box("period")->text(), QStringLiteral("6"));
    // The next test date is the test date plus the period: 13 March 2024 and 6 months give 13
    // September 2024.
    QCOMPARE(child<forms::DateBox>(window, "Renew")->date(), ymd(2024, 9, 13));
    QTRY_COMPARE(QApplication::focusWidget(), widget("Desc"));
    fillTest("KETTLE", "J SMITH");
    button("Save")->click();

    // Still only the reference message from "More...", so a complete save asks and reports
    // nothing.
    QCOMPARE(messages_->shown().size(), std::size_t{1});
    QCOMPARE(window.savedNumber(), QStringLiteral("         1"));
    QVERIFY(!window.isVisible());
    QCOMPARE(reg_->assets->recordCount(), 1u);
    reg_->assets->go(1);
    QCOMPARE(reg_->assets->text(f::CODE), std::string("         1"));
    // The same reference goes into the appliance and into its test, which is checked again on the
    // test record below.
    QCOMPARE(reg_->assets->text(f::REFNO), std::string("      0001"));
    QCOMPARE(store::trimmed(reg_->assets->text(f::DESCRIP)), std::string("KETTLE"));
    QCOMPARE(store::trimmed(reg_->assets->text(f::SERIALNO)), std::string("SN-100"));
    QCOMPARE(reg_->events->recordCount(), 1u);
    reg_->events->go(1);
    QCOMPARE(reg_->events->text(f::ASSETNO), std::string("         1"));
    QCOMPARE(reg_->events->text(f::REFNO), std::string("      0001"));
    QCOMPARE(reg_->events->date(f::EDATE), ymd(2024, 3, 13));
    QCOMPARE(reg_->events->date(f::RENEW), ymd(2024, 9, 13));
    QCOMPARE(reg_->events->number(f::PERIOD), 6.0);
    QCOMPARE(store::trimmed(reg_->events->text(f::WORKER)), std::string("J SMITH"));
  }

  void anExistingApplianceIsLocatedAndItsTestOfTheDateOverwritten() {
    reg_->addAppliance(number10(6), "SN6", "ACME", "LAMP", "      0002");
    reg_->addAppliance(number10(7), "SN7", "BOSCH", "DRILL", "      0005");
    // Dated today, the date that the window offers, so saving meets an existing test for the same
    // appliance and date.
    reg_->addTest(number10(7), ymd(2024, 3, 13), "OLD TESTER", "      0005");
    // Belongs to another appliance and has an older date, but it is the last record added; the
    // window takes its offered tester from this one.
    reg_->addTest(number10(6), ymd(2023, 1, 1), "LAST ADDED");
    reg_->assets->go(2);
    AddAssetWindow& window = open();
    button("More")->click();
    QCOMPARE(messages_->shown(), std::vector<Message>{reference("      0005")});
    QCOMPARE(window.statusLine()->text(), QStringLiteral("Existing Appliance Located"));
    QCOMPARE(child<QLabel>(window, "lblTestResult")->text(), QStringLiteral("Test Result"));
    QCOMPARE(box("Desc")->text().trimmed(), QStringLiteral("DRILL"));
    QCOMPARE(box("SUPPLIER")->text().trimmed(), QStringLiteral("CURRYS"));
    // "OLD TESTER" did the last test of this very appliance, yet the name offered is that of the
    // last record in the table.
    QCOMPARE(box("Worker")->text().trimmed(), QStringLiteral("LAST ADDED"));
    QCOMPARE(box("Insulation")->text().trimmed(), QStringLiteral(">20MOHM"));
    box("Worker")->setText(QStringLiteral("NEW TESTER"));
    button("Save")->click();

    QCOMPARE(window.savedNumber(), QString::fromStdString(number10(7)));
    QCOMPARE(reg_->assets->recordCount(), 2u);
    QCOMPARE(reg_->events->recordCount(), 2u);  // the test of 13 March replaced, none added
    // Record 1 is the test of 13 March, so the new tester's name went into the old record in
    // place.
    reg_->events->go(1);
    QCOMPARE(store::trimmed(reg_->events->text(f::WORKER)), std::string("NEW TESTER"));
    QCOMPARE(reg_->events->text(f::ASSETNO), number10(7));
  }

  void aSerialNumberHeldOnlyWithAnotherMakerIsANewAppliance() {
    reg_->addAppliance(number10(7), "SN7", "BOSCH", "DRILL", "      0005");
    AddAssetWindow& window = open();
    // Only the maker is changed; the serial number stays SN7 as the window filled it in from the
    // current appliance.
    box("MANUFACT")->setText(QStringLiteral("MAKITA"));
    button("More")->click();
    QCOMPARE(window.statusLine()->text(), QStringLiteral("New Appliance Being Added"));
    QCOMPARE(child<QLabel>(window, "lblTestResult")->text(), QStringLiteral("Initial Test Result"));
    // The reference and the appliance number are counted separately: the reference goes from 0005
    // to 0006, while the number saved below goes from 7 to 8.
    QCOMPARE(messages_->shown(), std::vector<Message>{reference("      0006")});
    // The description of the drill with the same serial number must not be carried into the new
    // appliance.
    QVERIFY(box("Desc")->text().trimmed().isEmpty());
    fillTest("SAW", "J SMITH");
    button("Save")->click();
    QCOMPARE(window.savedNumber(), QString::fromStdString(number10(8)));
    QCOMPARE(reg_->assets->recordCount(), 2u);
  }

  void saveChecksStopAtTheFirstGapAndPutTheFocusThere() {
    AddAssetWindow& window = open();
    typeIdentity("SN1", "ACME");
    button("More")->click();
    box("Desc")->setText(QStringLiteral("  "));
    // "Save & Continue" goes through the same checks as "Save", so both buttons are used in this
    // test.
    button("Continue")->click();
    QTRY_COMPARE(QApplication::focusWidget(), widget("Desc"));
    box("Desc")->setText(QStringLiteral("KETTLE"));
    // Two gaps are left at once, and only the first, the tester's name, is reported.
    box("Worker")->clear();
    box("VisualTest")->clear();
    button("Save")->click();
    QTRY_COMPARE(QApplication::focusWidget(), widget("Worker"));
    QCOMPARE(
        messages_->shown(),
        (std::vector<Message>{
            reference("      0001"),
            warning("You must complete the description of the Appliance", "Problem"),
            warning("You must complete the Name of the person conducting the test", "Problem")}));
    QVERIFY(window.isVisible());
    // A refused save writes nothing at all: the appliance is not added ahead of its test.
    QCOMPARE(reg_->assets->recordCount(), 0u);
    QCOMPARE(reg_->events->recordCount(), 0u);
  }

  void aDateThatIsNoDateIsRefusedBeforeAnyCheck() {
    AddAssetWindow& window = open();
    typeIdentity("SN1", "ACME");
    button("More")->click();
    box("Desc")->clear();  // the description check would come first, but a bad date comes before
    child<forms::DateBox>(window, "eDATE")->setText(QStringLiteral("31/02/2024"));
    button("Save")->click();
    // The reference message from "More..." comes first, so the warning is the last in the list.
    QCOMPARE(messages_->shown().back(),
             warning("Please enter a valid date or leave it blank", "Invalid Date"));
    QTRY_COMPARE(QApplication::focusWidget(), widget("eDATE"));
    child<forms::DateBox>(window, "eDATE")->setDate(ymd(2024, 2, 29));
    // The description is still empty here, so the focus on this box shows that the date of
    // acquisition is also checked before it.
    child<forms::DateBox>(window, "Acquired")->setText(QStringLiteral("00/13/2020"));
    button("Save")->click();
    QTRY_COMPARE(QApplication::focusWidget(), widget("Acquired"));
    // One reference message and two warnings about dates.
    QCOMPARE(messages_->shown().size(), std::size_t{3});
    QVERIFY(window.isVisible());
    QCOMPARE(reg_->assets->recordCount(), 0u);
  }

  void aClearedTestDateSavesTheApplianceWithoutATest() {
    AddAssetWindow& window = open();
    typeIdentity("SN1", "ACME");
    button("More")->click();
    box("Desc")->setText(QStringLiteral("KETTLE"));
    // The user's own reference replaces the 0001 that was offered, and it is the one expected in
    // the record below.
    box("Refno")->setText(QStringLiteral("      0042"));
    // An empty date is allowed, unlike text that is no date: the save goes on without a test.
    child<forms::DateBox>(window, "eDATE")->setDate(engine::Date());
    button("Save")->click();
    QCOMPARE(
        messages_->shown().back(),
        warning("No Test Date Completed, Unable to Save Test Result", "Test Result NOT Saved"));
    QCOMPARE(window.savedNumber(), QStringLiteral("         1"));
    QCOMPARE(reg_->assets->recordCount(), 1u);
    // Read without moving to a record first, so this relies on the saved appliance being current
    // in the register's table.
    QCOMPARE(reg_->assets->text(f::REFNO), std::string("      0042"));
    QCOMPARE(reg_->events->recordCount(), 0u);
  }

  void saveAndContinueTwiceGivesConsecutiveNumbersAndTheCloseButtonNone() {
    reg_->addAppliance(number10(41), "OLD", "ACME", "LAMP", "      0041");
    reg_->assets->go(1);
    AddAssetWindow& window = open();
    // The second round starts from the compact state that the first "Save & Continue" left, in the
    // same window.
    for (const char* serial : {"SN-A", "SN-B"}) {
      box("SERIALNO")->setText(QString::fromLatin1(serial));
      button("More")->click();
      fillTest("KETTLE", "J SMITH");
      button("Continue")->click();
      QVERIFY(window.isVisible());
      QVERIFY(widget("More")->isVisible() && !widget("Save")->isVisible());
      // The serial number stays in its box after saving, so the next round has to replace it.
      QCOMPARE(box("SERIALNO")->text().trimmed(), QString::fromLatin1(serial));
      QCOMPARE(window.statusLine()->text(), QStringLiteral("New Appliance Being Added"));
      QTRY_COMPARE(QApplication::focusWidget(), widget("SERIALNO"));
    }
    // The register's list is redrawn once for each "Save & Continue".
    QCOMPARE(redraws_, 2);
    QCOMPARE(messages_->shown(),
             (std::vector<Message>{reference("      0042"), reference("      0043")}));
    button("Quit1")->click();
    QVERIFY(!window.isVisible());
    // Ten blanks mean that no number was saved by closing, although two appliances were added
    // through this window before.
    QCOMPARE(window.savedNumber(), QStringLiteral("          "));
    // POPASS1 is the number order, so the walk gives the codes in rising order.
    reg_->assets->setOrder(store::POPASS1);
    std::vector<std::string> codes;
    for (reg_->assets->goTop(); !reg_->assets->eof(); reg_->assets->skip()) {
      codes.push_back(reg_->assets->text(f::CODE));
    }
    QCOMPARE(codes, (std::vector<std::string>{number10(41), number10(42), number10(43)}));
  }

  void theCloseButtonLeavesTheRegistersApplianceCurrentAndWritesNothing() {
    reg_->addAppliance(number10(1), "SN1", "ACME", "LAMP");
    reg_->addAppliance(number10(2), "SN2", "ACME", "DRILL");
    reg_->assets->setOrder(store::POPASS2);
    // Makes the second appliance current in the description order, where it comes first, so a
    // return to the wrong record would be noticed.
    reg_->assets->go(2);
    AddAssetWindow& window = open();
    // A serial number that is not held makes the window look through the register, which could
    // move the current record.
    box("SERIALNO")->setText(QStringLiteral("NOT HELD"));
    button("More")->click();
    fillTest("SAW", "J SMITH");
    QTest::keyClick(&window, Qt::Key_Escape);  // presses the visible close button, Quit2
    QVERIFY(!window.isVisible());
    QCOMPARE(window.savedNumber(), QStringLiteral("          "));
    // Neither the look-up nor closing may leave the register on another record or in another
    // order.
    QCOMPARE(reg_->assets->recno(), 2u);
    QCOMPARE(reg_->assets->order(), std::string(store::POPASS2));
    QCOMPARE(reg_->assets->recordCount(), 2u);
    QCOMPARE(reg_->events->recordCount(), 0u);
  }

 private:
  // Call this after the records are in place, for the window reads them when it opens. The tables
  // structure holds references to the tables of reg_ and a callback that counts redraws; it is
  // kept in a member because the window goes on using it after this function returns.
  AddAssetWindow& open() {
    tables_ = std::make_unique<forms::RegisterTables>(
        forms::RegisterTables{*reg_->assets, *reg_->events, [this] { ++redraws_; }});
    window_ = std::make_unique<AddAssetWindow>(*tables_, nullptr);
    window_->show();
    // QVERIFY cannot be used here because it returns without a value, and this function must
    // return a reference, so a window that is never shown ends the program.
    if (!QTest::qWaitForWindowExposed(window_.get())) qFatal("the window was never shown");
    return *window_;
  }
  // For checks of visibility and focus, which need no more than the base class. The look-ups need
  // a window, so open() must have been called.
  QWidget* widget(const char* name) { return child<QWidget>(*window_, name); }
  forms::TextBox* box(const char* name) { return child<forms::TextBox>(*window_, name); }
  QPushButton* button(const char* name) { return child<QPushButton>(*window_, name); }
  // The boxes are cleared first because they may be filled from the current appliance. Key presses
  // go through the box's own handling of typed text, which setText may pass by.
  void typeIdentity(const char* serial, const char* maker) {
    box("SERIALNO")->setFocus();
    box("SERIALNO")->clear();
    QTest::keyClicks(box("SERIALNO"), QString::fromLatin1(serial));
    box("MANUFACT")->setFocus();
    box("MANUFACT")->clear();
    QTest::keyClicks(box("MANUFACT"), QString::fromLatin1(maker));
  }
  // Fills what a save demands together with the five results. The reference, the dates and the
  // period keep the values that the window offered.
  void fillTest(const char* description, const char* worker) {
    box("Desc")->setText(QString::fromLatin1(description));
    box("Worker")->setText(QString::fromLatin1(worker));
    for (const char* result :
         {"VisualTest", "EarthBond", "Continuity", "Insulation", "Operation"}) {
      box(result)->setText(QStringLiteral("PASS"));
    }
  }

  // Members are destroyed in reverse order, so even without cleanup the window would go before the
  // tables and services it uses.
  std::unique_ptr<registers::testing::Register> reg_;
  std::unique_ptr<forms::ScriptedMessages> messages_;
  std::unique_ptr<forms::ScopedService<forms::MessageService>> scope_;
  std::unique_ptr<forms::RegisterTables> tables_;
  std::unique_ptr<AddAssetWindow> window_;
  // Set back to 0 in init, since the one test object keeps its members from test to test.
  int redraws_ = 0;
};

// Supplies main with a QApplication. The .moc file is included below it because the Q_OBJECT class
// is declared in this .cpp and not in a header.
QTEST_MAIN(AddAssetWindowTest)
#include "add_asset_window_test.moc"
