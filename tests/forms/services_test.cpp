// The scripted services answer and record; report layouts render to PDF; a print job that
// cannot start is a printer error; the program runner passes arguments without a shell.
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "forms/service_registry.h"
#include "forms/services/messages.h"
#include "forms/services/printers.h"
#include "forms/services/program_runner.h"
#include "forms/services/report_preview.h"
#include "forms/testing/scripted_services.h"

using namespace voltrell::forms;

namespace {

// The smallest layout with a page break, used both for direct rendering and for the scripted
// preview. Its name is what the preview records, and its two pages are what the PDF test counts.
class TwoPageReport final : public ReportLayout {
 public:
  QString name() const override { return QStringLiteral("PRNTEST"); }
  void paint(QPainter& painter, QPrinter& printer) override {
    painter.drawText(QPointF(100, 100), QStringLiteral("First page"));
    // Without this break both texts would land on one page and the page count of 2 would fail.
    printer.newPage();
    painter.drawText(QPointF(100, 100), QStringLiteral("Second page"));
  }
};

}  // namespace

class ServicesTest : public QObject {
  Q_OBJECT

 private slots:
  // One answer is queued for three questions. The first takes Yes; the second finds the queue
  // empty and gets No; the third, shown with the default icon and buttons, gets Ok. All three are
  // recorded, answered or not.
  void scriptedMessagesRecordAndAnswer() {
    ScriptedMessages messages;
    // Declared after the messages it installs, so it is destroyed first and the registry never
    // points at a dead object. The other tests keep the same order.
    ScopedService<MessageService> scope(messages);
    messages.answer(MessageAnswer::Yes);
    QCOMPARE(showMessage(QStringLiteral("Quit System"), QStringLiteral("Exit Now"),
                         MessageIcon::Exclamation, MessageButtons::YesNo),
             MessageAnswer::Yes);
    // Unanswered questions get the cautious answer.
    QCOMPARE(showMessage(QStringLiteral("Are You Sure"), QStringLiteral("Delete Appliance"),
                         MessageIcon::Exclamation, MessageButtons::YesNo),
             MessageAnswer::No);
    QCOMPARE(showMessage(QStringLiteral("a\r\nb"), QStringLiteral("Done")), MessageAnswer::Ok);
    QCOMPARE(messages.shown().size(), std::size_t(3));
    QCOMPARE(messages.shown().at(0),
             (Message{QStringLiteral("Quit System"), QStringLiteral("Exit Now"),
                      MessageIcon::Exclamation, MessageButtons::YesNo}));
    // The CR LF pair is recorded as it was passed, not turned into a single line feed.
    QCOMPARE(messages.shown().at(2).text, QStringLiteral("a\r\nb"));
  }

  // The box of the platform is as wide as its title and breaks no line that fits the screen
  // (Qt alone keeps boxes near 500 pixels: it cut titles and wrapped one word onto a line).
  void platformMessageBoxFitsItsTitleAndLines_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::newRow("long title")
        << QStringLiteral("Delete this entry?")
        << QStringLiteral("Delete Database Entry - Confirm the Deletion of the Registration");
    QTest::newRow("long line")
        << QStringLiteral(
               "Unable to use the location specified as a parameter on the command "
               "line\r\nfor creating list of Query Registers.")
        << QStringLiteral("Folder : /srv/x Does not exist.");
  }
  // Showing the box blocks in its own event loop, so a timer started beforehand must measure and
  // close it. The widths are compared only after the box has gone.
  void platformMessageBoxFitsItsTitleAndLines() {
    QFETCH(QString, text);
    QFETCH(QString, title);
    int boxWidth = 0;
    int labelWidth = 0;
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // A tick may come before the box is up; it does nothing and the next one, 20 ms later, tries
      // again.
      if (box == nullptr || !box->isVisible()) return;
      boxWidth = box->width();
      // Qt gives the text label of a QMessageBox this object name. Both widths are taken before
      // the click, because the click ends the box.
      labelWidth = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->width();
      box->button(QMessageBox::Ok)->click();
    });
    answer.start(20);
    MessageService::platform().show(
        Message{text, title, MessageIcon::Exclamation, MessageButtons::Ok});
    QFont bold = QApplication::font();
    bold.setBold(true);
    // A title bar holds the window's icon and buttons beside the title, in a bold font.
    const int titleBar = QFontMetrics(bold).horizontalAdvance(title) + 100;
    QVERIFY2(boxWidth >= titleBar,
             qPrintable(QStringLiteral("%1 < %2").arg(boxWidth).arg(titleBar)));
    // The text is split at its own line breaks, and the widest piece must fit in the label. In the
    // "long line" row that is the piece before the CR LF; in the "long title" row the text is
    // short and the title decides the width of the box.
    int longest = 0;
    for (const QString& line :
         QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n')) {
      longest = std::max(longest, QFontMetrics(QApplication::font()).horizontalAdvance(line));
    }
    QVERIFY2(labelWidth >= longest,
             qPrintable(QStringLiteral("%1 < %2").arg(labelWidth).arg(longest)));
  }

  // The message shown inside the braces reaches only the inner service. Once the inner scope ends,
  // the next one reaches the outer service again, so each records exactly one.
  void scopedServiceRestoresThePreviousOne() {
    ScriptedMessages outer;
    ScriptedMessages inner;
    ScopedService<MessageService> outerScope(outer);
    {
      ScopedService<MessageService> innerScope(inner);
      showMessage(QStringLiteral("inner"), QStringLiteral("t"));
    }
    showMessage(QStringLiteral("outer"), QStringLiteral("t"));
    QCOMPARE(inner.shown().size(), std::size_t(1));
    QCOMPARE(outer.shown().size(), std::size_t(1));
    QCOMPARE(outer.shown().at(0).text, QStringLiteral("outer"));
  }

  // File, folder and picture choosers share one queue of answers. The file chooser takes the path,
  // the folder chooser takes the queued nullopt, and the picture chooser finds nothing left and
  // also returns nullopt.
  void scriptedChoosersAnswerInTurn() {
    ScriptedChoosers scripted;
    ScopedService<ChooserService> scope(scripted);
    scripted.answer(QStringLiteral("/tools/myzip.bat"));
    scripted.answer(std::nullopt);
    const FileRequest request{QStringLiteral("Directory"),
                              QStringLiteral("/tools/"),
                              {QStringLiteral("EXE"), QStringLiteral("BAT")},
                              QStringLiteral("Select")};
    QCOMPARE(choosers().chooseFile(request),
             std::optional<QString>(QStringLiteral("/tools/myzip.bat")));
    QCOMPARE(choosers().chooseFolder({QStringLiteral("Path To Export"), QStringLiteral("/x/")}),
             std::nullopt);
    QCOMPARE(choosers().choosePicture({}), std::nullopt);
    // The picture request is kept among the file requests, hence 2 here although chooseFile was
    // called once.
    QCOMPARE(scripted.fileRequests().size(), std::size_t(2));
    QCOMPARE(scripted.fileRequests().at(0), request);
    QCOMPARE(scripted.folderRequests().at(0).title, QStringLiteral("Path To Export"));
  }

  void layoutRendersToPdfAndThroughTheScriptedPreview() {
    QTemporaryDir folder;
    TwoPageReport report;
    const QString direct = folder.filePath(QStringLiteral("direct.pdf"));
    renderToPdf(report, direct);
    QFile file(direct);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("%PDF"));
    // The character after "Page" is part of each pattern so that the page tree's "/Type /Pages" is
    // not counted as a page.
    QCOMPARE(
        bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "),
        2);

    // The preview writes its PDF into the temporary folder, which is declared earlier and so is
    // still there when the file is looked for.
    ScriptedPreview preview(folder.path());
    ScopedService<PreviewService> scope(preview);
    previewReport(report);
    QCOMPARE(preview.reports(), QStringList{QStringLiteral("PRNTEST")});
    QVERIFY(QFile::exists(preview.pdfFiles().at(0)));
  }

  // The folder of the target does not exist, so the job cannot start. Returning normally reaches
  // QFAIL, and only a PrinterError is caught. The message is upper-cased first, so its letter case
  // does not matter.
  void aJobThatCannotStartIsAPrinterError() {
    TwoPageReport report;
    try {
      renderToPdf(report, QStringLiteral("/nonexistent-folder/report.pdf"));
      QFAIL("no printer error");
    } catch (const PrinterError& error) {
      QVERIFY(QString::fromStdString(error.what())
                  .toUpper()
                  .startsWith(QStringLiteral("ERROR ACCESSING PRINTER")));
    }
  }

  void programRunnerPassesArgumentsWithoutAShell_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("started");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    // A program that ran and returned 3 still counts as started; a non-zero exit code is not a
    // failed start.
    QTest::newRow("exit code") << "/bin/sh"
                               << QStringList{QStringLiteral("-c"), QStringLiteral("exit 3")}
                               << true << 3 << "";
    // echo joins its arguments with one space and adds a line feed. A shell would have ended the
    // command at the semicolon and replaced $HOME; here both come back as typed.
    QTest::newRow("argument with shell characters stays one word")
        << "/bin/echo" << QStringList{QStringLiteral("a; rm -rf x"), QStringLiteral("$HOME")}
        << true << 0 << "a; rm -rf x $HOME\n";
    // A program that cannot be started gives exit code -1. Its output is not compared.
    QTest::newRow("missing program") << "/nonexistent/zapzip" << QStringList{} << false << -1 << "";
  }
  void programRunnerPassesArgumentsWithoutAShell() {
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(bool, started);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    const ProgramOutcome outcome = runProgram({program, arguments, {}});
    QCOMPARE(outcome.started, started);
    QCOMPARE(outcome.exitCode, exitCode);
    if (started) QCOMPARE(outcome.output, output);
  }

  // The single queued outcome (started, exit code 0, no output) serves the first run. The second
  // run finds no answer and reports that it did not start, yet both are recorded.
  void scriptedProgramsRecordRuns() {
    ScriptedPrograms programs;
    ScopedService<ProgramRunner> scope(programs);
    programs.answer({true, 0, {}});
    const ProgramRun run{
        QStringLiteral("/w/ZAPZIP.EXE"),
        {QStringLiteral("-a"), QStringLiteral("/x/1(Voltrell).ZIP"), QStringLiteral("/data/")},
        {}};
    QCOMPARE(runProgram(run).exitCode, 0);
    QCOMPARE(runProgram(run).started, false);
    QCOMPARE(programs.runs().size(), std::size_t(2));
    QCOMPARE(programs.runs().at(0), run);
  }

  // Choosing only returns a name; the caller makes it the current printer in a separate step. The
  // second call has no answer left and returns nullopt, but still counts as a chooser shown.
  void scriptedPrintersKeepTheCurrentPrinter() {
    ScriptedPrinters scripted({QStringLiteral("LaserJet 4"), QStringLiteral("Office")});
    ScopedService<PrinterService> scope(scripted);
    scripted.answerChooser(QStringLiteral("Office"));
    QCOMPARE(printers().installedPrinters().size(), 2);
    const auto chosen = printers().choosePrinter();
    QCOMPARE(chosen, std::optional<QString>(QStringLiteral("Office")));
    printers().setCurrentPrinter(*chosen);
    QCOMPARE(printers().currentPrinter(), QStringLiteral("Office"));
    QCOMPARE(printers().choosePrinter(), std::nullopt);
    QCOMPARE(scripted.choosersShown(), 2);
  }
};

// The application object made here must be a full QApplication, since the tests use message boxes
// and font metrics.
QTEST_MAIN(ServicesTest)
#include "services_test.moc"
