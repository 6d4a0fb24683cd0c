/*
 * Stands between the utilities' buttons and the windows for backup, restore and the zip program's
 * location. Backup and restore both go through locateZipProgram and open nothing more when it
 * answers false.
 */
#include "backup/windows/backup_entries.h"

#include "backup/windows/backup_window.h"
#include "backup/zip_location.h"
#include "common/run_state.h"
#include "forms/services/messages.h"

namespace voltrell::backup {

void openZipLocation(common::RunState& state, const SettingsWriter& saveSettings, QWidget* parent) {
  if (!zipProgramPresent(state)) adoptOwnZipProgram(state);
  ZIPLOC(state, saveSettings, parent);
}

bool locateZipProgram(common::RunState& state, const SettingsWriter& saveSettings,
                      QWidget* parent) {
  // The program's own copy is tried only when no zip program is present, and the user is asked
  // only when that fails too.
  if (zipProgramPresent(state) || adoptOwnZipProgram(state)) return true;
  forms::showMessage(
      state.systemname + QStringLiteral(" Needs to know the location of the ZAPZIP program"),
      QStringLiteral("Can't back-up Without ZAPZIP"));
  ZIPLOC(state, saveSettings, parent);
  // ZIPLOC may return without a program having been found, so its presence is asked again.
  return zipProgramPresent(state);
}

void openBackup(common::RunState& state, store::DataFolder& folder,
                const SettingsWriter& saveSettings, QWidget* parent) {
  if (locateZipProgram(state, saveSettings, parent)) BACKUP(state, folder, saveSettings, parent);
}

void openRestore(common::RunState& state, store::DataFolder& folder,
                 const SettingsWriter& saveSettings, QWidget* parent) {
  if (locateZipProgram(state, saveSettings, parent)) RESTORE(state, folder, saveSettings, parent);
}

}  // namespace voltrell::backup
