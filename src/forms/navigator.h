#pragma once
// The windows that a window opens of another subsystem, as entry functions that shell fills
// in (shell/program_steps.cpp) and hands to the windows that open them. A window opens the
// windows of its own subsystem by calling their entries, every other one only through this.
// An entry left empty disables the button that would open its window.

#include <QString>
#include <functional>

#include "forms/window_entry.h"

namespace voltrell::engine {
class Table;
}

namespace voltrell::forms {

// Opens a window of the open database over `parent` and waits for it.
using WindowEntry =
    std::function<void(common::RunState& state, store::DataFolder& folder, QWidget* parent)>;

// The register's open POPASSET and POPEVENT, standing on the current appliance: the windows
// opened from the register work on them and may move them.
struct RegisterTables {
  engine::Table& assets;
  engine::Table& events;
  // Redraws the register's list and the boxes of its current appliance while a window opened
  // from it stays open (after "Save & Continue"); empty: nothing to redraw.
  std::function<void()> redraw = {};
};
using RegisterEntry = std::function<void(common::RunState& state, store::DataFolder& folder,
                                         const RegisterTables& tables, QWidget* parent)>;
// Returns the number of the appliance saved by "Save  & Return"; blanks when the window was
// closed with its close button.
using AddAssetEntry = std::function<QString(common::RunState& state, store::DataFolder& folder,
                                            const RegisterTables& tables, QWidget* parent)>;

// The register's tables and the test list's working copy TMPEVENT, standing on the selected row.
using TestRowEntry =
    std::function<void(common::RunState& state, store::DataFolder& folder,
                       const RegisterTables& tables, engine::Table& copy, QWidget* parent)>;

struct Navigator {
  WindowEntry projectMenu;  // MENUPROJ, the project menu
  // EDITPROJ, the settings of the project with that number
  std::function<void(common::RunState& state, store::DataFolder& folder,
                     const QString& projectNumber, QWidget* parent)>
      projectSettings;
  WindowEntry backupReminder;  // WARNBACK
  WindowEntry assets;          // ASSETS, the appliance register
  WindowEntry otherUtilities;  // OTHUTILS
  WindowEntry renewalReport;   // PRNASSET
  AddAssetEntry addAsset;      // ADDASSET, a new appliance with its first test
  RegisterEntry editAsset;     // EDITASSET, the current appliance
  RegisterEntry testEvents;    // EVENTS, the current appliance's tests (from TMPEVENT)
  RegisterEntry assetPreview;  // PRNASSDETAIL in preview, the current appliance's history
  TestRowEntry addEvent;       // ADDEVENT, a further test of the current appliance
  TestRowEntry editEvent;      // EDITEVENT, the test selected in the test list

  WindowEntry backup;               // BACKUP
  WindowEntry restore;              // RESTORE
  WindowEntry zipLocation;          // ZIPLOC
  WindowEntry changeProjectNumber;  // CHANPROJ, a new number for the current project
  WindowEntry packAndReindex;       // MAKETABL in its pack-and-reindex use
};

}  // namespace voltrell::forms
