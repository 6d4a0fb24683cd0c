// The whole program as a new user meets it, on the offscreen platform: a first start on a
// workstation with no document location, a new database added through the picker, made,
// upgraded and given its header through the project menu, the backup reminder of a project
// never backed up, the main menu and its (empty) appliance register, a switch to a second
// database made the same way, and Quit. Each window
// is driven as a user would once it is the modal window on top; every message on the way is
// recorded and compared.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "forms/service_registry.h"
#include "forms/testing/scripted_services.h"
#include "forms/testing/widget_lookup.h"
#include "shell/program_steps.h"
#include "shell/startup.h"
#include "shell/state/settings_file.h"
#include "shell/user_steps.h"

using namespace voltrell;
using namespace voltrell::forms;
using namespace voltrell::shell::testing;

namespace {

QStringList settingsLines(const QString& file) {
  QFile settings(file);
  if (!settings.open(QIODevice::ReadOnly)) return {};
  return shell::settingsFileLines(settings.readAll());
}

}  // namespace

class FirstStartTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir root_;
  QString home_;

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
