// The whole program as a new user meets it, on the offscreen platform: a first start on a
// workstation with no document location, a new database added through the picker, made,
// upgraded and given its header through the project menu, the backup reminder of a project
// never backed up, the main menu and its (empty) appliance register, a switch to a second
// database made the same way, and Quit. Each window
// is driven as a user would once it is the modal window on top; every message on the way is
// recorded and compared.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>

#include "common/run_state.h"
#include "forms/end_of_program.h"
#include "forms/service_registry.h"
#include "forms/testing/scripted_services.h"
#include "forms/testing/widget_lookup.h"
#include "shell/program_steps.h"
#include "shell/startup.h"
#include "shell/state/settings_file.h"

using namespace voltrell;
using namespace voltrell::forms;

namespace {

// Clicks a button once the current event has been handled, as a user's click would come:
// a window the click opens then runs its own event loop, in which the next step is driven.
void press(QWidget& window, const char* button) {
  QMetaObject::invokeMethod(child<QPushButton>(window, button), &QPushButton::click,
                            Qt::QueuedConnection);
}

void type(QWidget& window, const char* box, const QString& text) {
  auto* input = child<QLineEdit>(window, box);
  input->setFocus();
  input->selectAll();
  QTest::keyClicks(input, text);
}

QStringList settingsLines(const QString& file) {
  QFile settings(file);
  if (!settings.open(QIODevice::ReadOnly)) return {};
  return shell::settingsFileLines(settings.readAll());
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
    if (QTest::currentTestFailed()) {
      // A failed comparison inside a step: leave every window so that the program ends.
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
    Step step = std::move(steps_.front());
    steps_.pop_front();
    step.action(*top);
  }

  std::deque<Step> steps_;
  QStringList seen_;
  QWidget* lastTop_ = nullptr;
  QTimer timer_;
};

}  // namespace

class FirstStartTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir root_;
  QString home_;

  // Adds a database with the first choice of the new-database window and opens it: the
  // ask-to-create dialog, creation, the upgrade and the project menu's Save and Select.
  // `atPicker` looks around when the picker shows.
  void addAndOpen(
      User& user, const QString& number, const QString& title,
      std::function<void()> atPicker = [] {}) {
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
      clickWhenEnabled(child<QPushButton>(w, "Done"));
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

 private slots:
  void initTestCase() {
    home_ = root_.filePath(QStringLiteral("home"));
    qputenv("VOLTRELL_HOME", home_.toUtf8());
    qputenv("XDG_RUNTIME_DIR", root_.filePath(QStringLiteral("run")).toUtf8());
    qputenv("VOLTRELL_TODAY", "2026-12-22");
    qunsetenv("WINDIR");
  }

  void aNewUserMakesTwoDatabasesAndQuits() {
    const QString base = home_ + QStringLiteral("/VoltrellData/");
    const QString settingsFile = home_ + QStringLiteral("/Voltrell.INI");
    QVERIFY(!QFileInfo::exists(home_));

    ScriptedMessages messages;
    messages.answer(MessageAnswer::Yes);  // "Quit System"
    ScopedService<MessageService> scope(messages);
    User user;
    addAndOpen(user, QStringLiteral("SITE1"), QStringLiteral("HEAD OFFICE"));
    user.then("MENUMAIN", [](QWidget& w) {
      QCOMPARE(child<QLineEdit>(w, "Project")->text().trimmed(), QStringLiteral("SITE1"));
      QCOMPARE(w.parentWidget()->windowTitle().simplified(),
               QStringLiteral("Voltrell Project:SITE1 Name:HEAD OFFICE"));
      QVERIFY(child<QPushButton>(w, "Assets")->isEnabled());
      press(w, "Assets");
    });
    user.then("ASSETS", [](QWidget& w) {
      QCOMPARE(w.windowTitle(), QStringLiteral("Main Appliance Register"));
      QVERIFY(!child<QPushButton>(w, "Delete")->isEnabled());  // an empty register
      press(w, "Quit");
    });
    user.then("MENUMAIN", [](QWidget& w) { press(w, "PickProject"); });
    QStringList afterSwitch;
    addAndOpen(user, QStringLiteral("SITE2"), QStringLiteral("NORTH DEPOT"),
               [&] { afterSwitch = settingsLines(settingsFile); });
    user.then("MENUMAIN", [](QWidget& w) {
      QCOMPARE(child<QLineEdit>(w, "Project")->text().trimmed(), QStringLiteral("SITE2"));
      press(w, "Quit");
    });
    user.start();

    const int code = shell::runVoltrell({}, shell::programSteps);

    QVERIFY2(user.finished(), qPrintable(QStringLiteral("still waiting for %1; windows seen: %2")
                                             .arg(user.waitingFor(), user.seen().join(u' '))));
    QCOMPARE(code, 0);
    QCOMPARE(messages.shown().size(), std::size_t(1));
    QCOMPARE(messages.shown().front(),
             (Message{QStringLiteral("Quit System"), QStringLiteral("Exit Now"),
                      MessageIcon::Exclamation, MessageButtons::YesNo}));

    QCOMPARE(afterSwitch.value(0), QStringLiteral("MULTIPLE"));
    QCOMPARE(afterSwitch.value(5), base + QStringLiteral("SITE1/"));
    QCOMPARE(afterSwitch.value(6), base);
    QCOMPARE(afterSwitch.value(9).trimmed(), QStringLiteral("HEAD OFFICE"));
    QCOMPARE(settingsLines(settingsFile).value(5), base + QStringLiteral("SITE2/"));
    for (const char* site : {"SITE1/", "SITE2/"}) {
      QVERIFY(QFileInfo::exists(base + QLatin1String(site) + QStringLiteral("Voltrell.DBC")));
    }
    // The program's own zip program, written at the first start.
    QVERIFY(QFileInfo(home_ + QStringLiteral("/ZAPZIP.EXE")).isExecutable());
    QVERIFY(QFileInfo(home_ + QStringLiteral("/ZAPZIP.EXE")).size() > 0);
  }
};

QTEST_MAIN(FirstStartTest)
#include "first_start_test.moc"
