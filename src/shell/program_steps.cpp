/*
 * Connects the main loop and the subsystems' windows through function objects, so that they call
 * each other without including each other's headers. programSteps fills the steps that runMainLoop
 * calls in its own order, while programNavigator fills the table through which one window opens
 * another. The two meet in the mainMenu step, which owns the navigator and lends it to MENUMAIN.
 * Both hold references to objects made elsewhere, so lifetimes matter here more than the order of
 * the assignments.
 */
#include "shell/program_steps.h"

#include <memory>

#include "backup/restore_leftovers.h"
#include "backup/windows/backup_entries.h"
#include "backup/windows/backup_reminder_window.h"
#include "events/windows/test_list_window.h"
#include "forms/navigator.h"
#include "projects/windows/change_project_window.h"
#include "projects/windows/pick_data_window.h"
#include "projects/windows/project_menu_window.h"
#include "projects/windows/project_settings_window.h"
#include "register/windows/add_asset_window.h"
#include "register/windows/edit_asset_window.h"
#include "register/windows/register_window.h"
#include "register/windows/test_event_window.h"
#include "reports/asset_report.h"
#include "reports/windows/renewal_report_window.h"
#include "shell/error_handlers.h"
#include "shell/state/settings_file.h"
#include "shell/windows/main_menu_window.h"
#include "shell/windows/other_utilities_window.h"
#include "store/data_folder.h"
#include "store/table_creation.h"
#include "store/windows/data_make_window.h"
#include "store/windows/make_tables_window.h"
#include "store/windows/structure_window.h"
#include "store/windows/table_check_step.h"

namespace voltrell::shell {
namespace {

// The windows of every subsystem that a window of another one opens; an entry left empty
// disables the button that would open its window.
std::shared_ptr<const forms::Navigator> programNavigator() {
  auto navigator = std::make_shared<forms::Navigator>();
  // The entries below refer back to the navigator that stores them. They capture a plain reference
  // because a captured shared_ptr would make the navigator own itself and never be freed. The
  // reference stays valid while some shared_ptr to the navigator lives, so an entry must not be
  // copied out and called after that. It also lets an entry see slots that are filled further
  // down.
  const forms::Navigator& windows = *navigator;
  navigator->projectMenu = [&windows](common::RunState& state, store::DataFolder& folder,
                                      QWidget* parent) {
    projects::MENUPROJ(state, folder, windows, parent);
  };
  navigator->assets = [&windows](common::RunState& state, store::DataFolder& folder,
                                 QWidget* parent) {
    registers::ASSETS(state, folder, windows, parent);
  };
  // Functions assigned directly, like this one, are not handed the navigator.
  navigator->projectSettings = projects::EDITPROJ;
  navigator->changeProjectNumber = projects::CHANPROJ;
  navigator->renewalReport = reports::PRNASSET;
  navigator->otherUtilities = [&windows](common::RunState& state, store::DataFolder& folder,
                                         QWidget* parent) {
    OTHUTILS(state, folder, windows, parent);
  };
  navigator->packAndReindex = [](common::RunState& state, store::DataFolder& folder,
                                 QWidget* parent) {
    // The same table maker as in the createTables step, but in Manual mode, where the main loop
    // uses Immediate.
    store::MAKETABL(state, folder, store::TableCreationMode::Manual, parent);
  };
  navigator->addAsset = registers::ADDASSET;
  navigator->editAsset = registers::EDITASSET;
  navigator->testEvents = [&windows](common::RunState& state, store::DataFolder& folder,
                                     const forms::RegisterTables& tables, QWidget* parent) {
    events::LISTEVENTS(state, folder, windows, tables, parent);
  };
  navigator->addEvent = registers::ADDEVENT;
  navigator->editEvent = registers::EDITEVENT;
  navigator->assetPreview = reports::PRNASSDETAIL;
  navigator->backupReminder = backup::WARNBACK;
  // The backup windows receive this callback to save the settings. The entries below capture it by
  // copy, because they run after this local variable is gone.
  const backup::SettingsWriter saveSettings = [](const common::RunState& state) {
    UPDATE_INIFILE(state);
  };
  navigator->backup = [saveSettings](common::RunState& state, store::DataFolder& folder,
                                     QWidget* parent) {
    backup::openBackup(state, folder, saveSettings, parent);
  };
  navigator->restore = [saveSettings](common::RunState& state, store::DataFolder& folder,
                                      QWidget* parent) {
    backup::openRestore(state, folder, saveSettings, parent);
  };
  // The slot's signature includes a data folder, but this window works from the state alone, so
  // the parameter stays unnamed.
  navigator->zipLocation = [saveSettings](common::RunState& state, store::DataFolder&,
                                          QWidget* parent) {
    backup::openZipLocation(state, saveSettings, parent);
  };
  return navigator;
}

}  // namespace

// The steps keep a reference to mainWindow and must not be called after it is destroyed.
// runVoltrell meets this by passing them straight to runMainLoop while its window is alive.
MainLoopSteps programSteps(QMainWindow& mainWindow) {
  MainLoopSteps steps;
  // The picker gets no parent window, whereas the table check, creation and structure steps pass
  // the main window.
  steps.pickDatabase = [](common::RunState& state) { projects::PICKDATA(state, nullptr); };
  steps.recoverRestore = [](const store::DataFolder& folder) {
    // The returned text goes back unchanged: empty lets the main loop go on, and anything else is
    // shown as the reason and ends the program.
    return backup::recoverInterruptedRestore(folder.path());
  };
  steps.lockFilePresent = [](const store::DataFolder& folder) { return folder.lockFilePresent(); };
  steps.checkTables = [&mainWindow](common::RunState& state, store::DataFolder& folder) {
    store::CHECK_TABLES(state, folder, &mainWindow);
  };
  steps.databaseComplete = [](const store::DataFolder& folder) {
    return store::databaseComplete(folder);
  };
  steps.askToCreate = [&mainWindow](const common::RunState& state) {
    return store::DATAMAKE(state, &mainWindow);
  };
  steps.createTables = [&mainWindow](common::RunState& state, store::DataFolder& folder) {
    store::MAKETABL(state, folder, store::TableCreationMode::Immediate, &mainWindow);
  };
  steps.checkStructure = [&mainWindow](common::RunState& state, store::DataFolder& folder) {
    store::UPDATE_STRU(state, folder, &mainWindow);
  };
  // programNavigator runs once, when the steps are made, and the captured shared_ptr keeps that
  // navigator alive for every pass of the main loop. Capturing only a reference would leave it
  // dangling as soon as programSteps returns.
  steps.mainMenu = [&mainWindow, windows = programNavigator()](common::RunState& state,
                                                               store::DataFolder& folder) {
    // The handler made here refers to state, which must therefore outlive the menu.
    MENUMAIN(state, folder, *windows, MainMenuSetup{&mainWindow, usualHandler(state)});
  };
  return steps;
}

}  // namespace voltrell::shell
