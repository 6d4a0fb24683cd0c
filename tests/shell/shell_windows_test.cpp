// The splash screen, the main window and its Edit menu acting on the focused text box.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include "forms/end_of_program.h"
#include "forms/form_window.h"
#include "forms/text_box.h"
#include "shell/edit_menu.h"
#include "shell/main_window.h"
#include "shell/splash_screen.h"

using namespace voltrell;
using namespace voltrell::forms;
using namespace voltrell::shell;

class ShellWindowsTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { clearEndRequest(); }

  void splashClosesAfterTwoSecondsAndShowsTheMainWindow() {
    MainWindow window(QStringLiteral("Voltrell"));
    SplashScreen splash([&window] { window.show(); });
    QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(splash.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(splash.size(), QSize(480, 300));  // the picture was found
    QElapsedTimer clock;
    clock.start();
    splash.exec();
    QVERIFY(clock.elapsed() >= SplashScreen::kShowMilliseconds - 50);
    QVERIFY(window.isVisible());
  }

  void splashClosesOnAClick() {
    bool closed = false;
    SplashScreen splash([&closed] { closed = true; });
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    QTest::mouseClick(&splash, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(closed);
    QVERIFY(!splash.isVisible());
  }

  void mainWindowIsBlueWithTheCaptionAndClosingEndsTheProgram() {
    MainWindow window(QStringLiteral("Voltrell"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Voltrell"));
    QVERIFY(window.windowState() & Qt::WindowMaximized);
    QCOMPARE(window.centralWidget()->palette().color(QPalette::Window), QColor(0, 0, 255));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!endRequested());
    window.close();
    QVERIFY(endRequested());
  }

  void editPadHasItsItems() {
    QMenuBar bar;
    bar.addMenu(QStringLiteral("Old"));
    installEditMenu(&bar);
    QCOMPARE(bar.actions().size(), 1);
    QAction* pad = bar.actions().front();
    QCOMPARE(pad->text(), QStringLiteral("&Edit"));
    QCOMPARE(pad->statusTip(), QStringLiteral("Edits text or current selection"));
    QStringList items;
    for (const QAction* item : pad->menu()->actions()) {
      items << (item->isSeparator() ? QStringLiteral("-")
                                    : item->text() + QLatin1Char('|') + item->shortcut().toString() +
                                          QLatin1Char('|') + item->statusTip());
    }
    QCOMPARE(items, (QStringList{
                        QStringLiteral("Cu&t|Ctrl+X|Removes the selection and places it onto the Clipboard"),
                        QStringLiteral("&Copy|Ctrl+C|Copies the selection onto the Clipboard"),
                        QStringLiteral("&Paste|Ctrl+V|Pastes the contents of the Clipboard"),
                        QStringLiteral("Cle&ar||Removes the selection and does not place it onto the Clipboard"),
                        QStringLiteral("-"),
                        QStringLiteral("Se&lect All|Ctrl+A|Selects all text or items in the current window"),
                    }));
  }

  void editActionsWorkOnTheFocusedBox_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("clipboardBefore");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("clipboardAfter");
    // The box holds "KETTLE 2" with "TLE" selected.
    QTest::newRow("cut") << int(EditAction::Cut) << "x" << "KET 2" << "TLE";
    QTest::newRow("copy") << int(EditAction::Copy) << "x" << "KETTLE 2" << "TLE";
    QTest::newRow("paste") << int(EditAction::Paste) << "ABC" << "KETABC 2" << "ABC";
    QTest::newRow("clear keeps the clipboard") << int(EditAction::Clear) << "x" << "KET 2" << "x";
    QTest::newRow("paste refused by the code page") << int(EditAction::Paste) << QString::fromUtf8("Ωx") << "KETTLE 2"
                                                    << QString::fromUtf8("Ωx");
  }
  void editActionsWorkOnTheFocusedBox() {
    QFETCH(int, action);
    QFETCH(QString, clipboardBefore);
    QFETCH(QString, text);
    QFETCH(QString, clipboardAfter);
    FormWindow window(QStringLiteral("WIN"), QStringLiteral("Win"));
    auto* box = new TextBox(QStringLiteral("Box"));
    window.body()->addWidget(box);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    box->setText(QStringLiteral("KETTLE 2"));
    box->setFocus();
    box->setSelection(3, 3);
    QApplication::clipboard()->setText(clipboardBefore);
    applyEditAction(static_cast<EditAction>(action), QApplication::focusWidget());
    QCOMPARE(box->text(), text);
    QCOMPARE(QApplication::clipboard()->text(), clipboardAfter);
  }

  void selectAllAndClearWorkOnAMultiLineBox() {
    QPlainTextEdit box;
    box.setPlainText(QStringLiteral("one\ntwo"));
    applyEditAction(EditAction::SelectAll, &box);
    QCOMPARE(box.textCursor().selectedText().size(), 7);
    applyEditAction(EditAction::Clear, &box);
    QCOMPARE(box.toPlainText(), QString());
  }
};

QTEST_MAIN(ShellWindowsTest)
#include "shell_windows_test.moc"
