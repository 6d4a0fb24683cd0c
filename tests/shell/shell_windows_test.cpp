// The splash screen and the main window.
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include "forms/end_of_program.h"
#include "shell/main_window.h"
#include "shell/splash_screen.h"

using namespace voltrell;
using namespace voltrell::forms;
using namespace voltrell::shell;

class ShellWindowsTest : public QObject {
  Q_OBJECT

 private slots:
  // Closing the main window sets an end request that outlives the window. Qt Test runs this after
  // each test function, so the request cannot leak into a test that expects none.
  void cleanup() { clearEndRequest(); }

  void splashClosesAfterTwoSecondsAndShowsTheMainWindow() {
    MainWindow window(QStringLiteral("Voltrell"));
    // The callback holds the window by reference, so the window is declared first and destroyed
    // last.
    SplashScreen splash([&window] { window.show(); });
    QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(splash.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(splash.size(), QSize(480, 300));  // the picture was found
    QElapsedTimer clock;
    clock.start();
    splash.exec();
    // A timer may fire slightly early, so up to 50 ms less is accepted. There is no upper limit,
    // which keeps a slow machine from failing the test.
    QVERIFY(clock.elapsed() >= SplashScreen::kShowMilliseconds - 50);
    QVERIFY(window.isVisible());
  }

  void splashClosesOnAClick() {
    bool closed = false;
    SplashScreen splash([&closed] { closed = true; });
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    // The click is delivered before this call returns, so the callback must have run by the next
    // line.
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
};

QTEST_MAIN(ShellWindowsTest)
#include "shell_windows_test.moc"
