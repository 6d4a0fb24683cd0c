// REPORTS on the offscreen platform: its button waits for the renewal report window and
// opens it once installed; the close button and Esc close it.
#include "shell/windows/reports_window.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "common/run_state.h"
#include "forms/end_of_program.h"
#include "forms/navigator.h"
#include "store/data_folder.h"

using namespace voltrell;
using shell::ReportsWindow;

// QtTest runs the slots in turn on one object, so the navigator outlives each test and has to be
// emptied between them.
class ReportsWindowTest : public QObject {
  Q_OBJECT

  common::RunState state_;
  store::DataFolder folder_{QStringLiteral("/nowhere/")};  // the window opens no table
  forms::Navigator windows_;

 private slots:
  // Runs after every test function and every data row. Without it a renewalReport set by one test
  // would enable the button in the next, and its lambda would refer to a local list that no longer
  // exists.
  void cleanup() { windows_ = {}; }

  // No renewalReport is set here, so the button is shown but disabled.
  void theReportButtonWaitsForItsWindow() {
    ReportsWindow window(state_, folder_, windows_, nullptr);
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("Reports"));
    auto* report = window.findChild<QPushButton*>(QStringLiteral("Assets"));
    QVERIFY(report != nullptr);
    QCOMPARE(report->text(), QStringLiteral("&PAT Test Report"));
    QVERIFY(report->isVisible());
    QVERIFY(!report->isEnabled());
    QVERIFY(!window.findChild<QLineEdit*>(QStringLiteral("Message"))->isVisible());
  }

  void theReportButtonOpensTheInstalledWindow() {
    QStringList opened;
    // Set before the window is built, so an entry installed later is not covered. The list must
    // end with exactly one name: a second call, or a parent other than the REPORTS window, fails
    // the comparison.
    windows_.renewalReport = [&opened](common::RunState&, store::DataFolder&, QWidget* parent) {
      opened << parent->objectName();
    };
    ReportsWindow window(state_, folder_, windows_, nullptr);
    window.show();
    auto* report = window.findChild<QPushButton*>(QStringLiteral("Assets"));
    QVERIFY(report->isEnabled());
    report->click();
    QCOMPARE(opened, QStringList{QStringLiteral("REPORTS")});
    QVERIFY(window.isVisible());
  }

  void closing_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("close button") << false;
    QTest::newRow("Esc") << true;
  }
  void closing() {
    QFETCH(bool, escape);
    ReportsWindow window(state_, folder_, windows_, nullptr);
    window.show();
    if (escape) {
      QTest::keyClick(&window, Qt::Key_Escape);
    } else {
      window.findChild<QPushButton*>(QStringLiteral("Quit"))->click();
    }
    QVERIFY(!window.isVisible());
    // Closing this window must not count as a request to end the whole program.
    QVERIFY(!forms::endRequested());
  }
};

QTEST_MAIN(ReportsWindowTest)
#include "reports_window_test.moc"
