// The find window on the offscreen platform: its start, both search buttons with each
// option, stepping through matches with SrchCurrent, and the no-match message.
#include "projects/windows/find_data_window.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "projects/databases/list_test_support.h"
#include "projects/databases/window_test_support.h"

using namespace voltrell;
using namespace voltrell::projects;
using forms::Message;
using forms::MessageButtons;
using forms::MessageIcon;
using testing::child;

// The tests run a real FindDataWindow over a list of four entries and read the result from three
// places: whether the window is still visible, which entry the list is left on, and which messages
// the run recorded. The search helper makes a new window each time, so the position that lets one
// search carry on from the last lives in list_, not in the window. init builds the run and the
// list before each test or data row, and cleanup drops them again.
class FindDataWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<testing::WindowTestRun> run_;
  std::unique_ptr<DatabaseList> list_;

  // Opens the window as the picker does, types the text, picks the option and presses the
  // button; returns whether the window closed.
  bool search(const QString& text, int option, const char* button) {
    FindDataWindow window(*list_, nullptr);
    window.show();
    QTest::keyClicks(child<QLineEdit>(window, "DESC"), text);
    // The byte array from toLatin1 is a temporary that lives until the end of this whole
    // statement, so the pointer stays valid while child looks the button up. Keeping only the
    // pointer in a variable would leave it dangling.
    child<QRadioButton>(window, QStringLiteral("Option%1").arg(option).toLatin1().constData())
        ->click();
    child<QPushButton>(window, button)->click();
    return !window.isVisible();
  }

 private slots:
  void init() {
    run_ = std::make_unique<testing::WindowTestRun>();
    list_ = testing::openList(
        run_->workstation.state().doclocation,
        {{"NORTH DEPOT", "/n/"}, {"DEPOT SOUTH", "/s/"}, {"EAST", "/e/"}, {"WEST DEPOT", "/w/"}});
  }
  void cleanup() {
    // The list was opened in the run's doclocation, so it is released before the run.
    list_.reset();
    run_.reset();
  }

  void opensReadyToSearch() {
    FindDataWindow window(*list_, nullptr);
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("Find Project"));
    QCOMPARE(child<QLineEdit>(window, "Message")->text(),
             QStringLiteral("Enter Details to search for project"));
    QVERIFY(child<QRadioButton>(window, "Option3")->isChecked());
    QCOMPARE(child<QRadioButton>(window, "Option1")->text(), QStringLiteral("Starts"));
    QCOMPARE(child<QRadioButton>(window, "Option2")->text(), QStringLiteral("Ends"));
    QCOMPARE(child<QPushButton>(window, "SrchFirst")->text(),
             QStringLiteral("Search From F&irst Project"));
    QCOMPARE(child<QPushButton>(window, "SrchCurrent")->text(),
             QStringLiteral("Search From &Current Project"));
    QCOMPARE(child<QLineEdit>(window, "DESC")->maxLength(), 30);
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
  }

  void searchFromFirstUsesTheOption_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("found");
    QTest::newRow("starts") << "depot" << 1 << "DEPOT SOUTH";
    // DEPOT SOUTH comes earlier and contains the text but does not end with it. WEST DEPOT also
    // ends with it but comes later in description order.
    QTest::newRow("ends") << "DEPOT" << 2 << "NORTH DEPOT";
    QTest::newRow("contains") << "ST" << 3 << "EAST";
    // Blank text matches whatever comes first, here DEPOT SOUTH, although NORTH DEPOT was added
    // first: the search follows description order.
    QTest::newRow("blank text") << "   " << 1 << "DEPOT SOUTH";
  }
  void searchFromFirstUsesTheOption() {
    QFETCH(QString, text);
    QFETCH(int, option);
    QFETCH(QString, found);
    // Starts on the last entry in description order, so a search that began at the current entry
    // could not reach the earlier ones expected here.
    list_->seekDescription(QStringLiteral("WEST DEPOT"));
    QVERIFY(search(text, option, "SrchFirst"));
    QCOMPARE(list_->desc(), found);
    QVERIFY(run_->messages.shown().empty());
  }

  void searchFromCurrentStepsThroughTheMatches() {
    list_->goTo(0);
    const char* expected[] = {"DEPOT SOUTH", "NORTH DEPOT", "WEST DEPOT"};
    for (const char* desc : expected) {
      QVERIFY(search(QStringLiteral("DEPOT"), 3, "SrchCurrent"));
      QCOMPARE(list_->desc(), QString::fromLatin1(desc));
    }
    // WEST DEPOT is the last match, so a fourth search fails instead of wrapping round to DEPOT
    // SOUTH.
    QVERIFY(!search(QStringLiteral("DEPOT"), 3, "SrchCurrent"));
    QCOMPARE(run_->messages.shown(),
             (std::vector<Message>{{QStringLiteral("Cannot Locate Any Projects "),
                                    QStringLiteral("Error"), MessageIcon::Exclamation,
                                    MessageButtons::Ok}}));
    QCOMPARE(list_->desc(), QStringLiteral("WEST DEPOT"));
  }

  void noMatchLeavesTheEntryCurrentAndShowsTheCount() {
    list_->seekDescription(QStringLiteral("EAST"));
    FindDataWindow window(*list_, nullptr);
    window.show();
    QTest::keyClicks(child<QLineEdit>(window, "DESC"), QStringLiteral("HARBOUR"));
    child<QPushButton>(window, "SrchFirst")->click();
    QVERIFY(window.isVisible());
    QCOMPARE(run_->messages.shown().size(), std::size_t{1});
    // The box keeps the progress text of the failed search, and its number equals the four entries
    // in the list.
    QCOMPARE(child<QLineEdit>(window, "Message")->text(), QStringLiteral("Searching...       4"));
    QCOMPARE(list_->desc(), QStringLiteral("EAST"));
  }
};

QTEST_MAIN(FindDataWindowTest)
#include "find_data_window_test.moc"
