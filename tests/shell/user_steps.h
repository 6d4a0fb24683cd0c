#pragma once
// A user driving the whole program on the offscreen platform: steps that each wait for their
// window to be the modal window on top, clicks that come after the current event as a real
// click would, typing into a box, and the adding and opening of a new database through the
// picker, the ask-to-create dialog, the structure upgrade, the project menu and the backup
// reminder of a project never backed up.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>

#include "common/run_state.h"
#include "forms/end_of_program.h"
#include "forms/testing/widget_lookup.h"
#include "shell/startup.h"

namespace voltrell::shell::testing {

// Clicks a button once the current event has been handled, as a user's click would come:
// a window the click opens then runs its own event loop, in which the next step is driven.
inline void press(QWidget& window, const char* button) {
  QMetaObject::invokeMethod(forms::child<QPushButton>(window, button), &QPushButton::click,
                            Qt::QueuedConnection);
}

inline void type(QWidget& window, const char* box, const QString& text) {
  auto* input = forms::child<QLineEdit>(window, box);
  input->setFocus();
  input->selectAll();
  QTest::keyClicks(input, text);
}

// Steps of a user, each waiting for its window to be the modal window on top.
class User {
 public:
  using Action = std::function<void(QWidget&)>;

  void then(const char* window, Action action) {
    steps_.push_back({QString::fromLatin1(window), std::move(action)});
  }

  void start() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    sinceStep_.start();
    timer_.start(10);
  }
  bool finished() const { return steps_.empty(); }
  QString waitingFor() const { return steps_.empty() ? QString() : steps_.front().window; }
  const QStringList& seen() const { return seen_; }

 private:
  struct Step {
    QString window;
    Action action;
  };

  void poll() {
    QWidget* top = QApplication::activeModalWidget();
    if (top == nullptr || !top->isVisible()) return;
    if (QTest::currentTestFailed() || sinceStep_.hasExpired(kPatienceMs)) {
      // A failed comparison inside a step, or a window that no step expects: leave every
      // window so that the program ends and the test reports the windows seen.
      forms::requestEnd();
      if (auto* dialog = qobject_cast<QDialog*>(top)) dialog->done(QDialog::Rejected);
      return;
    }
    if (seen_.isEmpty() || seen_.back() != top->objectName()) seen_ << top->objectName();
    // A window that has just closed may still be running its last events: the one below is
    // on top before the code that opened the closed window has gone on. A step waits until
    // its window has been on top at two polls in a row.
    const bool settled = top == lastTop_;
    lastTop_ = top;
    if (!settled || steps_.empty() || top->objectName() != steps_.front().window) return;
    lastTop_ = nullptr;
    sinceStep_.start();
    Step step = std::move(steps_.front());
    steps_.pop_front();
    step.action(*top);
  }

  static constexpr qint64 kPatienceMs = 30000;

  std::deque<Step> steps_;
  QStringList seen_;
  QElapsedTimer sinceStep_;
  QWidget* lastTop_ = nullptr;
  QTimer timer_;
};

// Adds a database with the first choice of the new-database window and opens it: the
// ask-to-create dialog, creation, the upgrade and the project menu's Save and Select.
// `atPicker` looks around when the picker shows.
inline void addAndOpen(
    User& user, const QString& number, const QString& title,
    std::function<void()> atPicker = [] {}) {
  using forms::child;
  user.then("PICKDATA", [atPicker](QWidget& w) {
    QCOMPARE(w.windowTitle(), QStringLiteral("Pick Database"));
    atPicker();
    press(w, "Add");
  });
  user.then("NEWPROJ", [number, title](QWidget& w) {
    QCOMPARE(w.windowTitle(), QStringLiteral("New Database"));
    type(w, "SubDir", number);
    type(w, "Desc", title);
    press(w, "Select");
  });
  user.then("PICKDATA", [title](QWidget& w) {
    QCOMPARE(child<QLineEdit>(w, "Desc")->text().trimmed(), title);
    press(w, "Select");
  });
  user.then("DATAMAKE", [](QWidget& w) {
    QCOMPARE(w.windowTitle(), QStringLiteral("Data Location"));
    QCOMPARE(
        child<QLabel>(w, "Explanation")->text(),
        QStringLiteral("Are You Sure You Want To Create A New Voltrell Database\nIN FOLDER: ") +
            shell::runState().datalocation);
    press(w, "Try");
  });
  user.then("STRUCTURE", [](QWidget& w) {
    QCOMPARE(w.windowTitle(), QStringLiteral("Updating Database Structure"));
    QCOMPARE(child<QPlainTextEdit>(w, "Text")->toPlainText(),
             QStringLiteral("Database Structure Not up-to-date, Update It Now\n"));
    press(w, "DOIT");
    forms::clickWhenEnabled(child<QPushButton>(w, "Done"));
  });
  user.then("MENUPROJ", [number, title](QWidget& w) {
    QCOMPARE(w.windowTitle(), QStringLiteral("Select Database"));
    QCOMPARE(child<QLineEdit>(w, "ProjectNo")->text().trimmed(), number);
    QCOMPARE(child<QLineEdit>(w, "ProjTitle")->text().trimmed(), title);
    press(w, "Add");
    press(w, "SelectBtn");
  });
  // A new project has never been backed up: selecting it shows the reminder.
  user.then("WARNBACK", [](QWidget& w) {
    QCOMPARE(w.windowTitle(), QStringLiteral("Back Up Not Done"));
    press(w, "OK");
  });
}

}  // namespace voltrell::shell::testing
