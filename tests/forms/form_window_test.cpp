// The window base: no title-bar close button, Escape presses the visible close button,
// guarded actions report failures with their procedure and line, the end of the program
// leaves open windows.
#include "forms/form_window.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>
#include <stdexcept>

#include "engine/error.h"
#include "forms/end_of_program.h"
#include "forms/failure.h"
#include "forms/text_box.h"

using namespace voltrell;
using namespace voltrell::forms;

// Drives real FormWindow objects with key presses, clicks and nested exec() loops and checks how
// the window base reacts. The failure handler and the end request live outside the windows, so
// init() and cleanup() reset them around every test. Where exec() is used, the action that ends it
// is queued with a zero timer beforehand, because exec() blocks until the window is left. Where
// focus matters, the test first waits for the shown window to become active.
class FormWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { clearEndRequest(); }
  // The failure test installs a handler that writes to a local variable of its own. Removing it
  // here keeps a later failure from writing to a variable that no longer exists.
  void cleanup() {
    setFailureHandler({});
    clearEndRequest();
  }

  void hasNoTitleBarCloseButtonAndAStatusLine() {
    FormWindow window(QStringLiteral("PICKDATA"), QStringLiteral("Pick"));
    QVERIFY(!(window.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(window.isModal());
    QCOMPARE(window.windowTitle(), QStringLiteral("Pick"));
    auto* status = window.findChild<QLineEdit*>(QStringLiteral("Message"));
    QVERIFY(status != nullptr);
    QVERIFY(status->isReadOnly());
    window.setStatus(QStringLiteral("Opening Tables ..."));
    QCOMPARE(status->text(), QStringLiteral("Opening Tables ..."));
    // The text is 313 characters long. QLineEdit::setText leaves the cursor at the end, so
    // setStatus has to move it back to 0.
    window.setStatus(QStringLiteral("Database in: ") + QString(300, QLatin1Char('x')));
    QCOMPARE(status->cursorPosition(), 0);  // a long text shows its start
  }

  void escapePressesTheVisibleCloseButton_data() {
    QTest::addColumn<bool>("firstVisible");
    QTest::newRow("first close button shown") << true;
    QTest::newRow("second close button shown") << false;
  }
  void escapePressesTheVisibleCloseButton() {
    QFETCH(bool, firstVisible);
    FormWindow window(QStringLiteral("ADDASSET"), QStringLiteral("Add"));
    int pressed1 = 0;
    int pressed2 = 0;
    // Each handler counts only its own presses, so a press sent to the hidden button would show up
    // as a wrong count.
    QPushButton* quit1 = window.addCloseButton(QStringLiteral("Quit1"), [&] { ++pressed1; });
    QPushButton* quit2 = window.addCloseButton(QStringLiteral("Quit2"), [&] { ++pressed2; });
    window.body()->addWidget(quit1);
    window.body()->addWidget(quit2);
    auto* box = new TextBox(QStringLiteral("Box"));
    window.body()->addWidget(box);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    (firstVisible ? quit2 : quit1)->hide();
    // Escape is sent to the box, not the window, so the key has to get past a focused input before
    // a close button is pressed.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Escape);
    QCOMPARE(pressed1, firstVisible ? 1 : 0);
    QCOMPARE(pressed2, firstVisible ? 0 : 1);
    QVERIFY(window.isVisible());  // these close buttons do not close
  }

  void closeButtonClosesByDefault() {
    FormWindow window(QStringLiteral("REPORTS"), QStringLiteral("Reports"));
    window.body()->addWidget(window.addCloseButton());
    // Queued before exec() starts its loop; a key sent after that line would come too late, since
    // exec() returns only when the window is closed.
    QTimer::singleShot(0, &window, [&] { QTest::keyClick(&window, Qt::Key_Escape); });
    QCOMPARE(window.exec(), int(QDialog::Rejected));
    QVERIFY(!window.isVisible());
  }

  void enterMovesFromBoxToBoxAndPressesAFocusedButton() {
    FormWindow window(QStringLiteral("WIN"), QStringLiteral("Win"));
    auto* first = new TextBox(QStringLiteral("First"));
    auto* second = new TextBox(QStringLiteral("Second"));
    auto* save = new QPushButton(QStringLiteral("&Save"));
    save->setObjectName(QStringLiteral("Save"));
    int saved = 0;
    window.onClick(save, [&] { ++saved; });
    for (QWidget* w : {static_cast<QWidget*>(first), static_cast<QWidget*>(second),
                       static_cast<QWidget*>(save)}) {
      window.body()->addWidget(w);
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    first->setFocus();
    // Qt makes push buttons in a dialog auto-default, so Return in a box could press Save. The
    // count of 0 shows that Enter only moved the focus.
    QTest::keyClick(first, Qt::Key_Return);
    QTRY_VERIFY(second->hasFocus());
    QCOMPARE(saved, 0);
    save->setFocus();
    QTest::keyClick(save, Qt::Key_Return);
    QCOMPARE(saved, 1);
  }

  // The focused control shows its focus mark from the start, not only after the first Tab.
  void focusMarkIsShownWhenTheWindowFirstAppears() {
    FormWindow window(QStringLiteral("WIN"), QStringLiteral("Win"));
    auto* button = new QPushButton(QStringLiteral("&Go"));
    window.body()->addWidget(new TextBox(QStringLiteral("Box")));
    window.body()->addWidget(button);
    button->setFocus();
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY(button->hasFocus());
    QStyleOptionButton look;
    look.initFrom(button);
    QVERIFY(look.state & QStyle::State_HasFocus);
    // Styles commonly draw the focus frame only when this flag is set as well as State_HasFocus;
    // initFrom takes it from the button's window.
    QVERIFY(look.state & QStyle::State_KeyboardFocusChange);
  }

  void failureInAnActionReachesTheHandlerWithProcedureAndLine() {
    std::optional<Failure> reported;
    setFailureHandler([&](const Failure& failure) { reported = failure; });
    FormWindow window(QStringLiteral("ASSETS"), QStringLiteral("Main Appliance Register"));
    auto* remove = new QPushButton(QStringLiteral("&Delete"));
    remove->setObjectName(QStringLiteral("Delete"));
    window.body()->addWidget(remove);
    // The line reported is that of the onClick call, not of the throw inside it, so this statement
    // must stay directly above the call.
    const int line = __LINE__ + 1;
    window.onClick(remove, [] {
      throw engine::EngineError(engine::ErrorKind::Locked, engine::ErrorNumber::RecordInUse,
                                "Record is in use by another user", "POPASSET.DBF record 7");
    });
    bool after = false;
    window.onClick(remove, [&] { after = true; });  // the next action still runs
    remove->click();
    QVERIFY(reported.has_value());
    QCOMPARE(reported->number, 109);
    QCOMPARE(reported->message, QStringLiteral("Record is in use by another user"));
    QCOMPARE(reported->detail, QStringLiteral("POPASSET.DBF record 7"));
    // Built from the window's name, the button's object name and the event, which is why the
    // button is named before the action is attached.
    QCOMPARE(reported->procedure, QStringLiteral("ASSETS.Delete.Click"));
    QCOMPARE(reported->line, line);
    QVERIFY(after);
  }

  void endOfProgramLeavesOpenWindowsAndRefusesNewOnes() {
    FormWindow outer(QStringLiteral("MENUMAIN"), QStringLiteral("Main Menu"));
    FormWindow inner(QStringLiteral("ASSETS"), QStringLiteral("Register"), &outer);
    bool innerReturned = false;
    // The timers nest: outer.exec() runs the first, which queues the second and enters
    // inner.exec(); the second then asks for the end while both loops are running.
    QTimer::singleShot(0, &outer, [&] {
      QTimer::singleShot(0, &inner, [] { requestEnd(); });
      inner.exec();
      innerReturned = true;
    });
    QCOMPARE(outer.exec(), int(QDialog::Rejected));
    QVERIFY(innerReturned);
    QVERIFY(endRequested());
    FormWindow later(QStringLiteral("LATER"), QStringLiteral("Later"));
    // The request is still in force, so exec() returns at once. Nothing here would close the
    // window, so showing it would hang the test.
    QCOMPARE(later.exec(), int(QDialog::Rejected));
    QVERIFY(!later.isVisible());
  }
};

QTEST_MAIN(FormWindowTest)
#include "form_window_test.moc"
