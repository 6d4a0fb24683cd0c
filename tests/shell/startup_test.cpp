// The run-time environment start-up sets for the whole run.
#include <QTest>

#include "common/date_text.h"
#include "common/run_state.h"
#include "engine/table.h"
#include "forms/input_settings.h"
#include "shell/startup.h"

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
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
