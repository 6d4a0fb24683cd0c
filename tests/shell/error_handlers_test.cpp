// USUAL: the standard message for an error raised inside a window's action (with its
// procedure and line) ends the program; a printer error shows its own message and the
// window goes on.
#include "shell/error_handlers.h"

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "common/run_state.h"
#include "engine/error.h"
#include "forms/end_of_program.h"
#include "forms/form_window.h"
#include "forms/service_registry.h"
#include "forms/services/printers.h"
#include "forms/testing/scripted_services.h"

using namespace voltrell;
using namespace voltrell::forms;
using namespace voltrell::shell;
using common::RunState;

// Checks how a failure becomes a message and what happens to the program afterwards. Two
// data-driven tests call the text builder and the printer check directly. The other two throw from
// a button's action in a real FormWindow, so the exception travels through onClick to the handler
// that installUsual put in place. An engine error must request the end of the program, while a
// printer error must leave it running. The end request and the failure handler are not members of
// this class and outlast a single test, so init and cleanup reset them around each one.
class ErrorHandlersTest : public QObject {
  Q_OBJECT

  RunState state_;

 private slots:
  void init() {
    clearEndRequest();
    state_ = RunState{};
    // The handler keeps working with state_: the printer test sets systemname after this call and
    // expects that name in the message.
    installUsual(state_);
  }
  void cleanup() {
    // Takes the handler out, so that a later failure cannot reach one tied to this object's
    // state_.
    setFailureHandler({});
    clearEndRequest();
  }

  void messageHasTheStandardLines_data() {
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("expected");
    const QString head = QStringLiteral(
        "Sorry! An Error Has Occurred: \r\nError No.: 1705\r\nNature: File access is denied\r\n"
        "Details:/data/POPPM.DBF\r\n");
    // Opens with a line break, which leaves one blank line after whatever comes before it, be it
    // the details or the line number.
    const QString tail = QStringLiteral(
        "\r\nIt would be very helpful if you wrote down the \r\ndetails above when calling for "
        "assistance.\r\n");
    QTest::newRow("with procedure and line")
        << "MENUMAIN.Activate" << 42
        << head + QStringLiteral("Procedure:MENUMAIN.Activate\r\nLine No.:42\r\n") + tail;
    QTest::newRow("without either") << "" << 0 << head + tail;
  }
  void messageHasTheStandardLines() {
    QFETCH(QString, procedure);
    QFETCH(int, line);
    QFETCH(QString, expected);
    const Failure failure{1705, QStringLiteral("File access is denied"),
                          QStringLiteral("/data/POPPM.DBF"), procedure, line};
    QCOMPARE(usualMessage(failure), expected);
  }

  void printerFailuresAreRecognisedByTheirMessage_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("printer");
    // Capitals make no difference to the match.
    QTest::newRow("loading, any case") << "error Loading Printer driver" << true;
    QTest::newRow("accessing") << "Error accessing printer LaserJet" << true;
    QTest::newRow("other printer words") << "Printer not ready" << false;
    // The match begins at the first character and nothing is trimmed, so one leading space makes
    // this an ordinary failure.
    QTest::newRow("not at the start") << " Error accessing printer" << false;
    QTest::newRow("table error") << "File is in use" << false;
  }
  void printerFailuresAreRecognisedByTheirMessage() {
    QFETCH(QString, message);
    QFETCH(bool, printer);
    QCOMPARE(isPrinterFailure(message), printer);
  }

  void anErrorInsideAWindowActionIsReportedAndEndsTheProgram() {
    ScriptedMessages messages;
    ScopedService<MessageService> scope(messages);
    FormWindow window(QStringLiteral("ASSETS"), QStringLiteral("Main Appliance Register"));
    auto* remove = new QPushButton(QStringLiteral("&Delete"));
    remove->setObjectName(QStringLiteral("Delete"));
    window.body()->addWidget(remove);
    bool finished = false;
    const int line = __LINE__ + 1;
    window.onClick(remove, [&] {
      // The error supplies the number (109), the nature and the details. It carries no procedure:
      // ASSETS.Delete.Click is made up of the window's name, the button's object name and the
      // event.
      throw engine::EngineError(engine::ErrorKind::Locked, engine::ErrorNumber::RecordInUse,
                                "Record is in use by another user", "POPASSET.DBF record 12");
      finished = true;
    });
    window.show();
    // The click is delivered before this call returns, so the checks below need no event loop.
    QTest::mouseClick(remove, Qt::LeftButton);

    QVERIFY(!finished);
    QCOMPARE(messages.shown().size(), std::size_t(1));
    const Message& shown = messages.shown().front();
    QCOMPARE(shown.title, QStringLiteral("Error"));
    QCOMPARE(shown.icon, MessageIcon::Exclamation);
    QCOMPARE(shown.buttons, MessageButtons::Ok);
    QCOMPARE(shown.text,
             QStringLiteral("Sorry! An Error Has Occurred: \r\nError No.: 109\r\n"
                            "Nature: Record is in use by another user\r\n"
                            "Details:POPASSET.DBF record 12\r\nProcedure:ASSETS.Delete.Click\r\n"
                            "Line No.:%1\r\n\r\n"
                            "It would be very helpful if you wrote down the \r\n"
                            "details above when calling for assistance.\r\n")
                 .arg(line));
    QVERIFY(endRequested());
    QVERIFY(!window.isVisible());
  }

  void aPrinterErrorShowsItsMessageAndTheWindowGoesOn() {
    ScriptedMessages messages;
    ScopedService<MessageService> scope(messages);
    state_.systemname = QStringLiteral("Voltrell");
    FormWindow window(QStringLiteral("PRNASSET"), QStringLiteral("Renewal"));
    auto* print = new QPushButton(QStringLiteral("Print"));
    print->setObjectName(QStringLiteral("PrintBtn"));
    window.body()->addWidget(print);
    int attempts = 0;
    window.onClick(print, [&] {
      ++attempts;
      throw PrinterError(QStringLiteral("Error loading printer driver"));
    });
    window.show();
    QTest::mouseClick(print, Qt::LeftButton);
    // The second click shows that the window still takes actions after the first failure: two
    // attempts, two messages.
    QTest::mouseClick(print, Qt::LeftButton);

    QCOMPARE(attempts, 2);
    QVERIFY(!endRequested());
    QVERIFY(window.isVisible());
    QCOMPARE(messages.shown().size(), std::size_t(2));
    QCOMPARE(messages.shown().front().title, QStringLiteral("Problem"));
    QCOMPARE(messages.shown().front().icon, MessageIcon::Exclamation);
    // The system name set above is expected at three places in this text.
    QCOMPARE(messages.shown().front().text,
             QStringLiteral("Voltrell is unable to print\r\n"
                            "THERE ARE A NUMBER OF POSSIBLE REASONS FOR THIS:\r\n\r\n"
                            "A) THE PRINTER MAY NOT BE CONNECTED, OR MAY BE OUT OF PAPER.\r\n"
                            "B) THE DRIVER MAY BE CORRUPTED, ON LOCATED ON ANOTHER MACHINE.\r\n"
                            "C) YOU MAY HAVE A DEFAULT PRINTER SET FOR Voltrell which conflicts "
                            "with your current selection.\r\n\r\n"
                            "PLEASE CHECK OR TRY ANOTHER PRINTER - OR RESET YOUR Voltrell default "
                            "and try again.\r\n\r\n"
                            "IF NONE OF THE ABOVE WORK, CONTACT YOUR IT SUPPORT"));
  }
};

QTEST_MAIN(ErrorHandlersTest)
#include "error_handlers_test.moc"
