// The find window on the offscreen platform: its start, both search buttons with each
// option, stepping through matches with SrchCurrent, and the no-match message.
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "forms/service_registry.h"
#include "forms/testing/scripted_services.h"
#include "projects/databases/find_data_window.h"
#include "projects/databases/list_test_support.h"
#include "projects/databases/window_test_support.h"

using namespace voltrell;
using namespace voltrell::projects;
using forms::Message;
using forms::MessageButtons;
using forms::MessageIcon;
using testing::child;

// The real message service is replaced for as long as messageScope_ lives, so a no-match message
// is recorded in messages_ for the test to compare and needs nobody to answer it.
class FindDataWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<testing::Workstation> workstation_;
  std::unique_ptr<forms::ScriptedMessages> messages_;
  std::unique_ptr<forms::ScopedService<forms::MessageService>> messageScope_;
  std::unique_ptr<DatabaseList> list_;

  // Opens the window as the picker does, types the text, picks the option and presses the
  // button; returns whether the window closed.
  bool search(const QString& text, int option, const char* button) {
    // Each search gets a new window, so stepping from match to match rests on the list's current
    // entry and not on anything the window remembers.
    FindDataWindow window(*list_);
    window.show();
    // The text goes in as key presses, so the length limit of the field applies as it does for a
    // user.
    QTest::keyClicks(child<QLineEdit>(window, "DESC"), text);
    child<QRadioButton>(window, QStringLiteral("Option%1").arg(option).toLatin1().constData())->click();
    child<QPushButton>(window, button)->click();
    // Read while the window still exists: a search that finds something closes it, and one that
    // finds nothing leaves it open.
    return !window.isVisible();
  }

 private slots:
  // Runs before each test and each data row, so no search inherits a position or a message. The
  // workstation comes first because the list is made in its doclocation.
  void init() {
    workstation_ = std::make_unique<testing::Workstation>();
    messages_ = std::make_unique<forms::ScriptedMessages>();
    messageScope_ = std::make_unique<forms::ScopedService<forms::MessageService>>(*messages_);
    list_ = testing::openList(workstation_->state().doclocation,
                              {{"NORTH DEPOT", "/n/"}, {"DEPOT SOUTH", "/s/"}, {"EAST", "/e/"},
                               {"WEST DEPOT", "/w/"}});
  }
  void cleanup() {
    // Taken down in the reverse order of init: the list closes before the workstation its files
    // belong to goes, and the scope ends before the messages it was given.
    list_.reset();
    messageScope_.reset();
    messages_.reset();
    workstation_.reset();
  }

  void opensReadyToSearch() {
    FindDataWindow window(*list_);
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("Find Project"));
    QCOMPARE(child<QLineEdit>(window, "Message")->text(), QStringLiteral("Enter Details to search for project"));
    QVERIFY(child<QRadioButton>(window, "Option3")->isChecked());
    QCOMPARE(child<QRadioButton>(window, "Option1")->text(), QStringLiteral("Starts"));
    QCOMPARE(child<QRadioButton>(window, "Option2")->text(), QStringLiteral("Ends"));
    QCOMPARE(child<QPushButton>(window, "SrchFirst")->text(), QStringLiteral("Search From F&irst Project"));
    QCOMPARE(child<QPushButton>(window, "SrchCurrent")->text(), QStringLiteral("Search From &Current Project"));
    // Shorter than the 60 characters a description can have, so a longer one can be searched for
    // only by part of its text.
    QCOMPARE(child<QLineEdit>(window, "DESC")->maxLength(), 30);
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
  }

  // In description order the list is DEPOT SOUTH, EAST, NORTH DEPOT, WEST DEPOT. ST is in EAST and
  // WEST DEPOT, so EAST comes first; DEPOT SOUTH has a blank between the T and the S. Text of
  // blanks alone acts as empty text and matches the first entry.
  void searchFromFirstUsesTheOption_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("found");
    QTest::newRow("starts") << "depot" << 1 << "DEPOT SOUTH";
    QTest::newRow("ends") << "DEPOT" << 2 << "NORTH DEPOT";
    QTest::newRow("contains") << "ST" << 3 << "EAST";
    QTest::newRow("blank text") << "   " << 1 << "DEPOT SOUTH";
  }
  void searchFromFirstUsesTheOption() {
    QFETCH(QString, text);
    QFETCH(int, option);
    QFETCH(QString, found);
    // Starts on the last entry, where a search that wrongly went on from the current one could not
    // reach the expected results.
    list_->seekDescription(QStringLiteral("WEST DEPOT"));
    QVERIFY(search(text, option, "SrchFirst"));
    QCOMPARE(list_->desc(), found);
    QVERIFY(messages_->shown().empty());
  }

  void searchFromCurrentStepsThroughTheMatches() {
    // With no entry current the first round begins at the top. Later rounds step past the match of
    // the round before, and EAST is passed over.
    list_->goTo(0);
    const char* expected[] = {"DEPOT SOUTH", "NORTH DEPOT", "WEST DEPOT"};
    for (const char* desc : expected) {
      QVERIFY(search(QStringLiteral("DEPOT"), 3, "SrchCurrent"));
      QCOMPARE(list_->desc(), QString::fromLatin1(desc));
    }
    // WEST DEPOT is the last entry and matches, so it is stepped past and nothing is left to test.
    // The window stays open and the position does not change.
    QVERIFY(!search(QStringLiteral("DEPOT"), 3, "SrchCurrent"));
    QCOMPARE(messages_->shown(),
             (std::vector<Message>{{QStringLiteral("Cannot Locate Any Projects "), QStringLiteral("Error"),
                                    MessageIcon::Exclamation, MessageButtons::Ok}}));
    QCOMPARE(list_->desc(), QStringLiteral("WEST DEPOT"));
  }

  void noMatchLeavesTheEntryCurrentAndShowsTheCount() {
    list_->seekDescription(QStringLiteral("EAST"));
    FindDataWindow window(*list_);
    window.show();
    QTest::keyClicks(child<QLineEdit>(window, "DESC"), QStringLiteral("HARBOUR"));
    child<QPushButton>(window, "SrchFirst")->click();
    QVERIFY(window.isVisible());
    QCOMPARE(messages_->shown().size(), std::size_t{1});
    // All four entries were tested, and the last count stays on show because the window did not
    // close.
    QCOMPARE(child<QLineEdit>(window, "Message")->text(), QStringLiteral("Searching...       4"));
    // The search went through the whole list, so being on EAST again means that the position was
    // put back.
    QCOMPARE(list_->desc(), QStringLiteral("EAST"));
  }
};

QTEST_MAIN(FindDataWindowTest)
#include "find_data_window_test.moc"
