#pragma once
// What the utilities' buttons run: "Location of Zip program" takes the program's own
// ZAPZIP.EXE when no zip program is present, then opens ZIPLOC; "Back-Up Data" and "Restore
// Data" first make sure a zip program is present (the program's own, or one the user points
// to in ZIPLOC after being told) and open their window only then.

#include "backup/windows/zip_location_window.h"
#include "forms/window_entry.h"

namespace voltrell::backup {

void openZipLocation(common::RunState& state, const SettingsWriter& saveSettings, QWidget* parent);
// Whether a zip program is present afterwards.
bool locateZipProgram(common::RunState& state, const SettingsWriter& saveSettings, QWidget* parent);
void openBackup(common::RunState& state, store::DataFolder& folder,
                const SettingsWriter& saveSettings, QWidget* parent);
void openRestore(common::RunState& state, store::DataFolder& folder,
                 const SettingsWriter& saveSettings, QWidget* parent);

}  // namespace voltrell::backup
