// The run-time environment start-up sets for the whole run, and a start-up step that fails
// named in the error message.
#include "shell/startup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "common/date_text.h"
#include "common/run_state.h"
#include "engine/table.h"
#include "forms/end_of_program.h"
#include "forms/input_settings.h"
#include "forms/service_registry.h"
#include "forms/testing/scripted_services.h"

namespace {

// The line of startup.cpp on which the step of that name is run.
int lineOfStep(const QString& procedure) {
  QFile source(QStringLiteral(VOLTRELL_SOURCE_DIR "/src/shell/startup.cpp"));
  if (!source.open(QIODevice::ReadOnly)) return -1;
  const QString call = QStringLiteral("runStep(QStringLiteral(\"%1\")").arg(procedure);
  const QStringList lines = QString::fromUtf8(source.readAll()).split(QLatin1Char('\n'));
  for (int i = 0; i < lines.size(); ++i) {
    if (lines[i].contains(call)) return i + 1;
  }
  return -1;
}

}  // namespace

using namespace voltrell;

class StartupTest : public QObject {
  Q_OBJECT

 private slots:
  void environmentIsSetForTheWholeRun() {
    engine::engineSettings().hideDeleted = false;
    common::setDateOrderInForce(common::DateOrder::American);
    forms::inputSettings() = forms::InputSettings{QString(), false};
    common::RunState state;
    state.date = *engine::Date::fromYmd(2024, 3, 5);

    shell::applyRunEnvironment(state);

    QVERIFY(engine::engineSettings().hideDeleted);
    QCOMPARE(common::dateOrderInForce(), common::DateOrder::British);
    QVERIFY(forms::inputSettings().overtype);
    QCOMPARE(forms::inputSettings().startupDateText, QStringLiteral("05/03/2024"));
  }

  // A handle file that cannot be made (a folder of that name is in the way): the general
  // message names the step and its line, not the catch-all around start-up.
  void aFailingStartUpStepIsNamedInTheErrorMessage() {
    QTemporaryDir root;
    const QString home = root.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home + QStringLiteral("/Voltrell.HDL")));
    qputenv("VOLTRELL_HOME", home.toUtf8());
    qputenv("XDG_RUNTIME_DIR", root.filePath(QStringLiteral("run")).toUtf8());
    qunsetenv("WINDIR");
    forms::ScriptedMessages messages;
    forms::ScopedService<forms::MessageService> scope(messages);
    const int code = shell::runVoltrell({}, [](QMainWindow&) { return shell::MainLoopSteps{}; });
    QCOMPARE(code, 0);
    QVERIFY(forms::endRequested());
    QCOMPARE(messages.shown().size(), std::size_t(1));
    QCOMPARE(messages.shown()[0].title, QStringLiteral("Error"));
    QVERIFY(lineOfStep(QStringLiteral("takeHandleFile")) > 0);
    QVERIFY2(messages.shown()[0].text.contains(
                 QStringLiteral("\r\nProcedure:takeHandleFile\r\nLine No.:%1\r\n")
                     .arg(lineOfStep(QStringLiteral("takeHandleFile")))),
             qPrintable(messages.shown()[0].text));
    forms::clearEndRequest();
  }
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
