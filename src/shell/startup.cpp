#include "shell/startup.h"

#include <QDir>
#include <QMenuBar>
#include <QScreen>
#include <memory>
#include <optional>

#include "common/clock.h"
#include "common/date_text.h"
#include "common/run_state.h"
#include "engine/table.h"
#include "forms/edit_menu.h"
#include "forms/end_of_program.h"
#include "forms/failure.h"
#include "forms/input_settings.h"
#include "forms/services/messages.h"
#include "forms/services/printers.h"
#include "shell/error_handlers.h"
#include "shell/instance_guard.h"
#include "shell/main_window.h"
#include "shell/splash_screen.h"
#include "shell/state/command_line.h"
#include "shell/state/settings_file.h"
#include "shell/state/settings_migration.h"
#include "shell/zip_program.h"

namespace voltrell::shell {
namespace {

void showSplash(MainWindow& window, const common::RunState& state) {
  // Errors while the splash screen is shown are ignored.
  forms::setFailureHandler([](const forms::Failure&) {});
  SplashScreen splash([&window] {
    // Without a window manager "maximised" alone would leave the window at its first size.
    if (const QScreen* screen = window.screen()) window.setGeometry(screen->availableGeometry());
    window.showMaximized();
  });
  splash.exec();
  installUsual(state);
}

void selectStoredPrinter(const common::RunState& state,
                         const InstalledPrinters& installedPrinters) {
  if (state.printername.isEmpty() || state.printername == u"DEFAULT") return;
  const QStringList installed = installedPrinters();
  for (const QString& name : installed) {
    if (name.startsWith(state.printername)) {
      forms::printers().setCurrentPrinter(name);
      return;
    }
  }
}

void readSettings(common::RunState& state) {
  migrateSettingsFile(state);
  // The printer list is asked for once at most: reading it can mean a query of the print
  // system, and both the settings check and the printer selection need it.
  std::optional<QStringList> installed;
  const InstalledPrinters installedPrinters = [&installed] {
    if (!installed) installed = forms::printers().installedPrinters();
    return *installed;
  };
  READ_INIFILE(state, installedPrinters, [](const QString& text, const QString& title) {
    forms::showMessage(text, title, forms::MessageIcon::Exclamation, forms::MessageButtons::Ok);
  });
  selectStoredPrinter(state, installedPrinters);
}

}  // namespace

void applyRunEnvironment(const common::RunState& state) {
  engine::engineSettings().hideDeleted = true;
  engine::engineSettings().today = [] { return common::clock().today(); };
  common::setDateOrderInForce(common::DateOrder::British);
  forms::inputSettings() =
      forms::InputSettings{common::formatDate(state.date, common::DateOrder::British), true};
}

common::RunState& runState() {
  static common::RunState state;
  return state;
}

int runVoltrell(const QStringList& arguments, const MainLoopStepsFor& stepsFor) {
  common::RunState& state = runState();
  installUsual(state);
  state = common::RunState::atStart(common::StartFolders::fromEnvironment(), common::clock());
  applyCommandLine(parseCommandLine(arguments), state);
  applyRunEnvironment(state);

  MainWindow window(state.systemname);
  showSplash(window, state);

  // Each step runs under its own name, so that the general error message names the step
  // that failed; the outer guard catches what the steps' own guards leave.
  std::unique_ptr<InstanceGuard> instance;
  forms::guard([&] {
    if (forms::endRequested()) return;
    QDir().mkpath(state.whereami);
    if (!forms::runStep(QStringLiteral("READ_INIFILE"), [&] { readSettings(state); })) return;
    if (!forms::runStep(QStringLiteral("takeHandleFile"),
                        [&] { instance = takeHandleFile(state); }) ||
        instance == nullptr) {
      return;
    }
    forms::installEditMenu(window.menuBar());
    if (!forms::runStep(QStringLiteral("writeZipProgram"),
                        [&] { writeZipProgram(state.whereami); })) {
      return;
    }
    runMainLoop(state, stepsFor(window));
  });
  return 0;
}

}  // namespace voltrell::shell
