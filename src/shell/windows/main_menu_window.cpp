/*
 * Shows the menu from which the other windows of an open database are reached. MENUMAIN builds the
 * window, makes sure a project is current, runs the first activation and then blocks in exec()
 * until the menu closes. A menu choice runs its window to the end through openChild, which then
 * either closes the menu or activates it again, so that changes made in the child show up. Ending
 * the program takes two steps throughout: forms::requestEnd() sets a flag that callers test, and
 * closeWindow() lets exec() return. Closing without the flag means switching to another database.
 */
#include "shell/windows/main_menu_window.h"

#include <QDir>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/clock.h"
#include "common/run_state.h"
#include "forms/end_of_program.h"
#include "forms/navigator.h"
#include "forms/services/messages.h"
#include "forms/window_parts.h"
#include "projects/project/project_loading.h"
#include "shell/windows/reports_window.h"
#include "store/data_folder.h"

namespace voltrell::shell {
namespace {

QLineEdit* shownValue(const QString& name, QWidget* parent) {
  QLineEdit* value = forms::readOnlyValue(name, parent);
  // Room for 14 of the letter W in the current font, so the width follows the font rather than a
  // fixed pixel count.
  value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QString(14, QLatin1Char('W'))));
  return value;
}

QLabel* hint(const QString& name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  return label;
}

QPushButton* menuButton(const QString& name, const QString& caption, QWidget* parent) {
  QPushButton* button = forms::namedButton(name, caption, parent);
  // In a dialog, Qt lets Enter press an auto-default button; turning that off means Enter does not
  // open a window by accident.
  button->setAutoDefault(false);
  // One and a half times the natural height, in whole pixels: a hint of 25 gives 75 / 2 = 37.
  button->setMinimumHeight(button->sizeHint().height() * 3 / 2);
  button->setMinimumWidth(button->sizeHint().width() + 32);
  return button;
}

// The ampersand makes M the keyboard shortcut whatever the title is: "Asset" gives "&Main Asset
// Register", shown as "Main Asset Register".
QString assetsCaption(const QString& lbltitle) {
  return QStringLiteral("&Main ") + lbltitle + QStringLiteral(" Register");
}

QString assetsHintText(const QString& lbltitle) {
  return QStringLiteral("If you are entering or reviewing ") + lbltitle +
         QStringLiteral(" details. You can click on the 'Main ") + lbltitle +
         QStringLiteral(" Register' button.");
}

// The main window's caption while a project is current, without the blanks that pad the
// project number and title to their field widths.
QString projectCaption(const common::RunState& state) {
  // Only blanks at the end go, so "12  " becomes "12" while leading and inner blanks stay.
  const auto unpadded = [](QString text) {
    while (text.endsWith(QLatin1Char(' '))) text.chop(1);
    return text;
  };
  return state.systemname + QStringLiteral(" Project:") + unpadded(state.project) +
         QStringLiteral(" Name:") + unpadded(state.projtitle);
}

}  // namespace

// The state, folder and navigator are held by reference and must outlive the window; the setup is
// copied. The constructor only lays out the controls, and the values that depend on the project
// are filled in by activate().
MainMenuWindow::MainMenuWindow(common::RunState& state, store::DataFolder& folder,
                               const forms::Navigator& windows, const MainMenuSetup& setup)
    : FormWindow(QStringLiteral("MENUMAIN"), QStringLiteral("Main Menu"), setup.mainWindow),
      state_(state),
      folder_(folder),
      windows_(windows),
      setup_(setup) {
  QLabel* systemLabel = forms::headingLabel(QStringLiteral("SystemLabel"), state.systemname,
                                            {.scale = 3, .italic = true}, this);
  // Only the system name for now, since the project may not have been chosen when the window is
  // built.
  setMainCaption(state.systemname);

  version_ = shownValue(QStringLiteral("Version"), this);
  project_ = shownValue(QStringLiteral("Project"), this);
  auto* details = new QGridLayout;
  details->addWidget(new QLabel(QStringLiteral("Version"), this), 0, 0);
  details->addWidget(version_, 0, 1);
  details->addWidget(new QLabel(QStringLiteral("Project"), this), 1, 0);
  details->addWidget(project_, 1, 1);
  auto* top = new QHBoxLayout;
  top->addWidget(systemLabel);
  top->addStretch(1);
  top->addLayout(details);

  pickProject_ = menuButton(QStringLiteral("PickProject"),
                            QStringLiteral("&Switch to an Alternative Database"), this);
  assets_ = menuButton(QStringLiteral("Assets"), assetsCaption(state.lbltitle), this);
  auto* reports = menuButton(QStringLiteral("Reports"), QStringLiteral("&Reports"), this);
  auto* otherUtil =
      menuButton(QStringLiteral("OtherUtil"), QStringLiteral("&Other Utilities"), this);
  assetsHint_ = hint(QStringLiteral("AssetsHint"), assetsHintText(state.lbltitle), this);
  auto* choices = new QGridLayout;
  choices->setHorizontalSpacing(16);
  choices->setVerticalSpacing(10);
  choices->addWidget(pickProject_, 0, 0);
  choices->addWidget(
      hint(QStringLiteral("PickProjectHint"),
           QStringLiteral("If you want to go back to the list of Databases, click on the 'Switch "
                          "to an Alternative Database' button."),
           this),
      0, 1);
  choices->addWidget(assets_, 1, 0);
  choices->addWidget(assetsHint_, 1, 1);
  choices->addWidget(reports, 2, 0);
  choices->addWidget(hint(QStringLiteral("ReportsHint"),
                          QStringLiteral("If you need to print a report, you can click on the "
                                         "'Reports' button."),
                          this),
                     2, 1);
  choices->addWidget(otherUtil, 3, 0);
  choices->addWidget(hint(QStringLiteral("OtherUtilHint"),
                          QStringLiteral("If you need to make a back-up, or change any other "
                                         "details, click on the 'Other Utilities' button."),
                          this),
                     3, 1);
  choices->setColumnStretch(1, 1);
  choices->setColumnMinimumWidth(1, 360);

  // The close button asks through quit() first instead of closing directly.
  QPushButton* close = addCloseButton(QStringLiteral("Quit"), [this] { quit(); });
  auto* quitLabel = new QLabel(QStringLiteral("Quit System"), this);
  quitLabel->setObjectName(QStringLiteral("QuitLabel"));
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(close);
  bottom->addWidget(quitLabel);
  bottom->addStretch(1);

  body()->addLayout(top);
  body()->addSpacing(12);
  body()->addLayout(choices);
  body()->addSpacing(12);
  body()->addLayout(bottom);

  // An entry that is not set leaves its button disabled, so the click handlers below never call an
  // empty one.
  assets_->setEnabled(static_cast<bool>(windows_.assets));
  otherUtil->setEnabled(static_cast<bool>(windows_.otherUtilities));
  // Closes without requesting the end, so MENUMAIN returns with the program still running and
  // another database can be picked.
  onClick(pickProject_, [this] { closeWindow(QDialog::Accepted); });
  onClick(assets_, [this] { openChild([this] { windows_.assets(state_, folder_, this); }); });
  onClick(reports, [this] { openChild([this] { REPORTS(state_, folder_, windows_, this); }); });
  onClick(otherUtil,
          [this] { openChild([this] { windows_.otherUtilities(state_, folder_, this); }); });
}

void MainMenuWindow::setMainCaption(const QString& caption) {
  if (setup_.mainWindow != nullptr) setup_.mainWindow->setWindowTitle(caption);
}

// Brings the window and the state into line with the current project. It runs before the menu is
// first shown and again after each child window, so every step here must bear repeating.
void MainMenuWindow::activate() {
  forms::guardAs(QStringLiteral("MENUMAIN.Activate"), [this] {
    if (setup_.errorHandler) forms::setFailureHandler(setup_.errorHandler);
    setStatus(QStringLiteral("Closing Tables ..."));
    setMainCaption(projectCaption(state_));
    // Taken afresh each time, so a program left running past midnight moves to the new date when a
    // child window closes.
    state_.date = common::clock().today();
    setStatus(QStringLiteral("Opening Tables ..."));
    // From here on, relative file names resolve in the data folder of the open database.
    QDir::setCurrent(folder_.path());
    setStatus(QStringLiteral("Opening Tables POPPM"));
    // POPPM is still open from the opening of the database at the first activation; it is
    // closed here with every table the folder holds, and opened afresh at the next one.
    state_.inhibitdays =
        projects::nonWorkingDaysFor(state_, folder_.parameterTable(), QStringLiteral("SAT,SUN"));
    // Has to follow nonWorkingDaysFor, which is handed the parameter table from this folder.
    folder_.closeTables();
    setStatus(QString());
    assets_->setText(assetsCaption(state_.lbltitle));
    assetsHint_->setText(assetsHintText(state_.lbltitle));
    // A project number made up of blanks counts as none. The return leaves only this guarded
    // block, so the end flag is what tells MENUMAIN's caller to stop.
    if (state_.project.trimmed().isEmpty()) {
      forms::requestEnd();
      closeWindow();
      return;
    }
    version_->setText(state_.version + QLatin1Char(' ') + state_.subver);
    project_->setText(state_.project);
    pickProject_->setVisible(true);
  });
}

// `open` returns only when the child window is done. The end flag is tested before activating,
// because otherwise the menu would reload the state and tables for a program that is about to
// stop.
void MainMenuWindow::openChild(const std::function<void()>& open) {
  open();
  if (forms::endRequested()) {
    closeWindow();
    return;
  }
  activate();
}

// Any answer but Yes leaves the menu open and unchanged.
void MainMenuWindow::quit() {
  const forms::MessageAnswer answer =
      forms::showMessage(QStringLiteral("Quit System"), QStringLiteral("Exit Now"),
                         forms::MessageIcon::Exclamation, forms::MessageButtons::YesNo);
  if (answer != forms::MessageAnswer::Yes) return;
  forms::requestEnd();
  closeWindow();
}

// The window is built before the project menu runs, so the main window already shows the plain
// system name while the user chooses. The project menu is skipped when a project is already
// current.
void MENUMAIN(common::RunState& state, store::DataFolder& folder, const forms::Navigator& windows,
              const MainMenuSetup& setup) {
  MainMenuWindow window(state, folder, windows, setup);
  if (state.project.trimmed().isEmpty()) {
    forms::guardAs(QStringLiteral("MENUMAIN.Init"),
                   [&] { windows.projectMenu(state, folder, setup.mainWindow); });
  }
  // The project menu itself may have asked for the end. Leaving it without a choice is the
  // separate case below, which has to set the flag here.
  if (forms::endRequested()) return;
  if (state.project.trimmed().isEmpty()) {
    forms::requestEnd();
    return;
  }
  // Fills in the caption, version and project fields before the menu appears; exec() then blocks
  // until closeWindow().
  window.activate();
  window.exec();
  // The picker shown next belongs to no project.
  if (setup.mainWindow != nullptr) setup.mainWindow->setWindowTitle(state.systemname);
}

}  // namespace voltrell::shell
