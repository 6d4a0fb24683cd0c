#pragma once
// MENUMAIN, the main menu of an open database. Opening it runs the project menu while no
// project is current and ends the program when none is chosen. Each activation (at opening
// and after every window opened from it) puts the general handler back, sets the main
// window's caption and `date`, reloads `inhibitdays` from POPPM and rebuilds the captions
// from `lbltitle`. "Switch to an Alternative Database" closes it; Quit may end the program.
// The main window's caption names the project only while the menu is open.

#include <QString>

#include "forms/failure.h"
#include "forms/form_window.h"
#include "forms/window_entry.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace voltrell::shell {

struct MainMenuSetup {
  QWidget* mainWindow = nullptr;       // parent of the menus; its caption follows the project
  forms::FailureHandler errorHandler;  // the general handler, put back at each activation
};

class MainMenuWindow : public forms::FormWindow {
  Q_OBJECT
 public:
  MainMenuWindow(common::RunState& state, store::DataFolder& folder,
                 const forms::Navigator& windows, const MainMenuSetup& setup);

  // The work of each activation; ends the program when no project is current.
  void activate();

 private:
  void setMainCaption(const QString& caption);
  void openChild(const std::function<void()>& open);
  void quit();

  common::RunState& state_;
  store::DataFolder& folder_;
  const forms::Navigator& windows_;
  MainMenuSetup setup_;
  QLineEdit* version_;
  QLineEdit* project_;
  QPushButton* pickProject_;
  QPushButton* assets_;
  QLabel* assetsHint_;
};

// The main menu step of the main loop: returns when the user switches database or the end
// of the program was requested.
void MENUMAIN(common::RunState& state, store::DataFolder& folder, const forms::Navigator& windows,
              const MainMenuSetup& setup);

}  // namespace voltrell::shell
