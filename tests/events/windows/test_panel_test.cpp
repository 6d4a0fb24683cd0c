// The test panel on the offscreen platform: the next-test date recomputed on leaving the test
// date or the period, the reference right-aligned on leaving, the drop-downs copying into
// their result boxes (and the leaving rule of tests 2 to 6), the defaults of a new test and
// the focus each save refusal gives.
#include "events/windows/test_panel.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "common/date_text.h"
#include "forms/choice_inputs.h"
#include "forms/date_box.h"
#include "forms/service_registry.h"
#include "forms/testing/scripted_services.h"
#include "forms/testing/widget_lookup.h"
#include "forms/text_box.h"
#include "register/register_fixture.h"

using namespace voltrell;
using events::TestPanel;
using events::TestRefusal;
using forms::child;

// Drives a TestPanel in a shown window through real focus changes, then checks its boxes, the
// values() it gives back and the widget left with the focus. init builds a fresh window with the
// panel and a plain line edit, and typeAndLeave moves the focus into a box and out to that line
// edit, since much of the panel's work happens on leaving. TestRefusal is declared as a meta-type
// because test rows store it in a QVariant.
Q_DECLARE_METATYPE(TestRefusal)

class TestPanelTest : public QObject {
  Q_OBJECT

 private slots:
  // The rows spell dates as day/month/year, so the British order must be in force before the panel
  // reads or shows one. The window must be shown too: a hidden one never gives a widget the focus.
  void init() {
    common::setDateOrderInForce(common::DateOrder::British);
    window_ = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window_.get());
    panel_ = new TestPanel(engine::CodePage::Windows1252, window_.get());
    elsewhere_ = new QLineEdit(window_.get());
    elsewhere_->setObjectName(QStringLiteral("Elsewhere"));
    column->addWidget(panel_);
    column->addWidget(elsewhere_);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }
  // The panel and the line edit are children of the window and die with it, so panel_ and
  // elsewhere_ dangle until the next init.
  void cleanup() { window_.reset(); }

  // A day that the target month lacks runs on into the next: 31 August 2024 plus 6 months is 31
  // February 2025, 3 days past the 28th, so 03/03/2025. The rows for period 1 agree with adding 30
  // days instead: 31/01/2023 gives 02/03/2023, where running on by month would give 03/03/2023.
  void theNextTestDateFollowsTheTestDateAndPeriodOnLeaving_data() {
    QTest::addColumn<QByteArray>("testDateText");
    QTest::addColumn<QByteArray>("periodText");
    QTest::addColumn<QByteArray>("renewText");
    QTest::newRow("period 0") << QByteArray("15/03/2024") << QByteArray("0")
                              << QByteArray("15/03/2024");
    QTest::newRow("12 from 29 February")
        << QByteArray("29/02/2024") << QByteArray("12") << QByteArray("01/03/2025");
    QTest::newRow("24 from 29 February")
        << QByteArray("29/02/2024") << QByteArray("24") << QByteArray("01/03/2026");
    QTest::newRow("3 from 30 November")
        << QByteArray("30/11/2024") << QByteArray("3") << QByteArray("02/03/2025");
    QTest::newRow("3 from 31 December")
        << QByteArray("31/12/2024") << QByteArray("3") << QByteArray("31/03/2025");
    QTest::newRow("6 from 31 August 2024")
        << QByteArray("31/08/2024") << QByteArray("6") << QByteArray("03/03/2025");
    QTest::newRow("6 from 31 August 2023")
        << QByteArray("31/08/2023") << QByteArray("6") << QByteArray("02/03/2024");
    QTest::newRow("1 from 31 January 2023")
        << QByteArray("31/01/2023") << QByteArray("1") << QByteArray("02/03/2023");
    QTest::newRow("1 from 31 January 2024")
        << QByteArray("31/01/2024") << QByteArray("1") << QByteArray("01/03/2024");
    QTest::newRow("empty test date") << QByteArray("") << QByteArray("6") << QByteArray("");
  }
  void theNextTestDateFollowsTheTestDateAndPeriodOnLeaving() {
    QFETCH(QByteArray, testDateText);
    QFETCH(QByteArray, periodText);
    QFETCH(QByteArray, renewText);
    const QString testDate = QString::fromLatin1(testDateText);
    const QString period = QString::fromLatin1(periodText);
    const QString renew = QString::fromLatin1(renewText);
    // The period goes in first, while the test date is still empty, so the first result checked
    // comes from leaving the date box.
    typeAndLeave("period", period);
    typeAndLeave("eDATE", testDate);
    QCOMPARE(shownDate("Renew"), renew);
    // Leaving the period, changed or not, computes it again over a hand-entered date.
    child<forms::DateBox>(*window_, "Renew")->setText(QStringLiteral("01/01/2030"));
    typeAndLeave("period", period);
    QCOMPARE(shownDate("Renew"), renew);
    // In the last row the text is empty, and parseDate must still yield a value, as value() is
    // taken without a check.
    QCOMPARE(panel_->values().renew, common::parseDate(renew).value());
  }

  // The entry is trimmed, put in capitals and padded on the left to 10 characters: ab12 becomes 6
  // spaces and AB12.
  void theReferenceIsRightAlignedOnLeaving() {
    typeAndLeave("Refno", QStringLiteral(" 12"));
    QCOMPARE(box("Refno")->text(), QStringLiteral("        12"));
    QCOMPARE(panel_->values().refno, QStringLiteral("        12"));
    typeAndLeave("Refno", QStringLiteral("ab12"));
    QCOMPARE(box("Refno")->text(), QStringLiteral("      AB12"));
  }

  void nextPutsTheNextReferenceAndMovesThereOnlyWhereOffered() {
    // The button does not exist until offerNextReference is called, so the lookup finds nothing
    // here.
    QVERIFY(window_->findChild<QWidget*>(QStringLiteral("NextRefno")) == nullptr);
    registers::testing::Register reg;
    reg.addAppliance(registers::testing::number10(1), "SN1", "ACME", "LAMP", "      0041");
    reg.assets->goTop();
    panel_->offerNextReference(*reg.assets);
    QPushButton* next = child<QPushButton>(*window_, "NextRefno");
    QCOMPARE(next->text(), QStringLiteral("&Next..."));
    next->click();
    QCOMPARE(box("Refno")->text(), QStringLiteral("      0042"));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box("Refno")));
    // Working out the next reference must leave the table on the record it stood on.
    QCOMPARE(reg.assets->recno(), 1u);
  }

  void dropDownsOfferTheirEntries() {
    const std::pair<const char*, const char*> lists[] = {
        {"VISUALTESTDROP", "PASS,FAIL"},     {"EARTHBONDDROP", "PASS,FAIL,N/A"},
        {"CONTINUITYDROP", "PASS,FAIL,N/A"}, {"INSULATIONDROP", ">20MOHM,FAIL"},
        {"OPERATIONDROP", "PASS,FAIL,N/A"},  {"OTHERDROP", "N/A"},
    };
    for (const auto& [name, entries] : lists) {
      forms::DropDown* drop = child<forms::DropDown>(*window_, name);
      QStringList shown;
      for (int i = 0; i < drop->count(); ++i) shown << drop->itemText(i);
      QCOMPARE(shown.join(QLatin1Char(',')), QString::fromLatin1(entries));
      // Nothing is chosen at the start; the leaving test below relies on this blank text.
      QCOMPARE(drop->currentText(), QString());
    }
  }

  void aPickOrAKeystrokeCopiesIntoTheResultBoxAndMovesThere() {
    forms::DropDown* drop = child<forms::DropDown>(*window_, "INSULATIONDROP");
    drop->setFocus();
    // With nothing chosen yet, Down lands on the first entry.
    QTest::keyClick(drop, Qt::Key_Down);  // picks the next entry
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box("Insulation")));
    QCOMPARE(box("Insulation")->text(), QStringLiteral(">20MOHM"));

    forms::DropDown* visual = child<forms::DropDown>(*window_, "VISUALTESTDROP");
    visual->setFocus();
    // A single letter is enough: it is copied in capitals as it stands, F and not FAIL.
    QTest::keyClicks(visual->textBox(), QStringLiteral("f"));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box("VisualTest")));
    QCOMPARE(box("VisualTest")->text(), QStringLiteral("F"));
  }

  // All six results start as PASS while the drop-downs are blank, so a copy on leaving shows as an
  // emptied box. The visual result keeps its PASS.
  void leavingTheDropDownOfTests2To6CopiesItsEntryTheVisualOneNothing() {
    events::TestValues passed;
    for (QString* result : {&passed.visualTest, &passed.earthBond, &passed.continuity,
                            &passed.insulation, &passed.operation, &passed.other}) {
      *result = QStringLiteral("PASS");
    }
    panel_->setValues(passed);
    for (const char* name : {"VISUALTESTDROP", "EARTHBONDDROP", "CONTINUITYDROP", "INSULATIONDROP",
                             "OPERATIONDROP", "OTHERDROP"}) {
      child<forms::DropDown>(*window_, name)->setFocus();
      QTRY_VERIFY(child<forms::DropDown>(*window_, name)->hasFocus());
      elsewhere_->setFocus();
    }
    const events::TestValues left = panel_->values();
    QCOMPARE(left.visualTest, QStringLiteral("PASS"));
    for (const QString* emptied :
         {&left.earthBond, &left.continuity, &left.insulation, &left.operation, &left.other}) {
      QCOMPARE(*emptied, QString());
    }
    // The loop last asked for Elsewhere, but leaving OTHERDROP sends the focus on to its result
    // box.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box("Other")));
  }

  // The reference set beforehand must survive the filling, although last carries none, and the
  // last comments are dropped. With period 6, 31 August 2024 leads to 3 March 2025, as in the date
  // rows.
  void aNewTestTakesTheLastResultsTodayAndSixMonths() {
    events::TestValues last;
    last.worker = QStringLiteral("J SMITH");
    last.earthBond = QStringLiteral("N/A");
    last.comments = QStringLiteral("not taken");
    panel_->setReference(QStringLiteral("      0009"));
    panel_->fillNewTestDefaults(last, *engine::Date::fromYmd(2024, 8, 31));
    const events::TestValues values = panel_->values();
    QCOMPARE(values.worker, QStringLiteral("J SMITH"));
    QCOMPARE(values.earthBond, QStringLiteral("N/A"));
    QCOMPARE(values.refno, QStringLiteral("      0009"));
    QCOMPARE(values.edate, *engine::Date::fromYmd(2024, 8, 31));
    QCOMPARE(values.period, 6);
    QCOMPARE(values.renew, *engine::Date::fromYmd(2025, 3, 3));
    QCOMPARE(values.comments, QString());
    QCOMPARE(panel_->heading(), QStringLiteral("Initial Test Result"));
  }

  void eachRefusalPutsTheFocusOnItsBox_data() {
    QTest::addColumn<TestRefusal>("refusal");
    QTest::addColumn<QByteArray>("focus");
    QTest::newRow("description") << TestRefusal::DescriptionMissing << QByteArray("Elsewhere");
    QTest::newRow("tester") << TestRefusal::WorkerMissing << QByteArray("Worker");
    QTest::newRow("visual") << TestRefusal::VisualTestMissing << QByteArray("VisualTest");
    QTest::newRow("earth bond") << TestRefusal::EarthBondMissing << QByteArray("EarthBond");
    QTest::newRow("continuity") << TestRefusal::ContinuityMissing << QByteArray("Continuity");
    QTest::newRow("insulation") << TestRefusal::InsulationMissing << QByteArray("Insulation");
    QTest::newRow("operation") << TestRefusal::OperationMissing << QByteArray("Operation");
  }
  void eachRefusalPutsTheFocusOnItsBox() {
    QFETCH(TestRefusal, refusal);
    QFETCH(QByteArray, focus);
    forms::ScriptedMessages messages;
    // Routes messages to the scripted service while scope lives. messages is declared first so
    // that it outlives the scope that refers to it.
    const forms::ScopedService<forms::MessageService> scope(messages);
    // No row expects the focus on this box, so it has to move for the test to pass.
    box("Refno")->setFocus();
    panel_->showRefusal(refusal, elsewhere_);
    QCOMPARE(messages.shown(),
             (std::vector<forms::Message>{{events::refusalText(refusal), QStringLiteral("Problem"),
                                           forms::MessageIcon::Exclamation}}));
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), QString::fromLatin1(focus));
  }

 private:
  forms::TextBox* box(const char* name) { return child<forms::TextBox>(*window_, name); }
  QString shownDate(const char* name) {
    return common::formatDate(
        child<forms::DateBox>(*window_, name)->date().value_or(engine::Date()));
  }
  // Types into the box as the user would (its whole content selected on entry) and leaves it.
  void typeAndLeave(const char* name, const QString& text) {
    // Only for boxes that let the focus go to Elsewhere, which the last wait demands; leaving
    // OTHERDROP, for one, sends it to another box. A failed wait marks the test as failed but
    // returns from this helper only.
    forms::TextBox* target = child<forms::TextBox>(*window_, name);
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());
    target->setText(text);
    elsewhere_->setFocus();
    QTRY_VERIFY(elsewhere_->hasFocus());
  }

  std::unique_ptr<QWidget> window_;
  TestPanel* panel_ = nullptr;
  QLineEdit* elsewhere_ = nullptr;
};

QTEST_MAIN(TestPanelTest)
#include "test_panel_test.moc"
