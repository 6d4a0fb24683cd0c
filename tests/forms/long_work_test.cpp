// Long work on a worker thread: progress posted from it reaches the window in order while
// the work runs, input is held back until it ends (Escape only sets the stop request of
// stoppable work), and a failure of the work is thrown again on the window's thread.
#include "forms/long_work.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "forms/form_window.h"

using namespace voltrell::forms;

namespace {

// Waits on the worker until the window's thread has shown `wanted` in the line.
void waitUntilShown(const std::atomic<int>& shown, int wanted) {
  for (int i = 0; i < 5000 && shown.load() < wanted; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

class LongWorkTest : public QObject {
  Q_OBJECT

 private slots:
  void progressReachesTheWindowWhileTheWorkRuns() {
    FormWindow window(QStringLiteral("W"), QStringLiteral("Work"));
    auto* line = new QLineEdit(&window);
    window.body()->addWidget(line);
    window.show();
    std::atomic<int> shown{0};
    QObject::connect(line, &QLineEdit::textChanged, [&shown] { ++shown; });
    QStringList texts;
    QObject::connect(line, &QLineEdit::textChanged, [&texts](const QString& t) { texts << t; });
    bool onWorker = false;
    runLongWork([&] {
      onWorker = QThread::currentThread() != window.thread();
      for (int step = 1; step <= 3; ++step) {
        postToWindow(line, [line, step] { line->setText(QString::number(step)); });
        // Each text is on the window before the next step: the window's thread is not held.
        waitUntilShown(shown, step);
      }
    });
    QVERIFY(onWorker);
    QCOMPARE(texts, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
  }

  void inputIsHeldBackAndEscapeStopsOnlyStoppableWork() {
    FormWindow window(QStringLiteral("W"), QStringLiteral("Work"));
    auto* button = new QPushButton(QStringLiteral("Go"), &window);
    window.body()->addWidget(button);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    window.show();
    const auto pressDuringWork = [&] {
      QTest::mouseClick(button, Qt::LeftButton);
      QTest::keyClick(&window, Qt::Key_Escape);
    };
    std::atomic<bool> pressed{false};
    const auto pressSoon = [&] {
      QMetaObject::invokeMethod(
          &window,
          [&] {
            pressDuringWork();
            pressed = true;
          },
          Qt::QueuedConnection);
    };
    bool stopped = false;
    pressSoon();
    runStoppableWork([&](const StopRequest& stop) {
      while (!pressed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      stopped = stop.requested();
    });
    QVERIFY(stopped);
    pressed = false;
    pressSoon();
    runLongWork([&] {
      while (!pressed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    QCOMPARE(clicks, 0);
    QVERIFY(window.isVisible());  // Escape did not reach the window either
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks, 1);
  }

  void aFailureOfTheWorkIsThrownOnTheWindowsThread() {
    bool caught = false;
    try {
      runLongWork([] { throw std::runtime_error("disk full"); });
    } catch (const std::runtime_error& error) {
      caught = QByteArray(error.what()) == "disk full";
    }
    QVERIFY(caught);
  }
};

QTEST_MAIN(LongWorkTest)
#include "long_work_test.moc"
