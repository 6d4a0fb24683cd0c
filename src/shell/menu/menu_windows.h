#pragma once
// The windows of later subsystems that the main menu and the reports window open: the
// appliance register ASSETS, the utilities OTHUTILS and the renewal report PRNASSET. Each
// slot stays empty until its window is built and installed; the button that opens it is
// shown disabled until then.

#include <QWidget>
#include <functional>

#include "shell/state/run_state.h"

namespace voltrell::shell {

// Opens the window over `parent` and waits for it.
using MenuWindow = std::function<void(RunState&, QWidget* parent)>;

struct MenuWindows {
  MenuWindow assets;          // ASSETS
  MenuWindow otherUtilities;  // OTHUTILS
  MenuWindow renewalReport;   // PRNASSET
};

MenuWindows& menuWindows();

}  // namespace voltrell::shell
