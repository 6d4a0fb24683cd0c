/*
 * Offers the maintenance tasks of an open database on two pages, one for settings and one for
 * back-up and restore. Most buttons come from entryButton, which runs a window from the navigator
 * and closes the utilities if the program was ended there; the printer, project details and
 * defaults buttons have their own handlers because they need work before or after. The first page
 * is open or shut according to the user id in the shared state, tested at construction and again
 * whenever the window becomes active. Printer choices go to the settings file at once.
 */
#include "shell/windows/other_utilities_window.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/run_state.h"
#include "forms/end_of_program.h"
#include "forms/navigator.h"
#include "forms/page_frame.h"
#include "forms/services/messages.h"
#include "forms/services/printers.h"
#include "forms/window_parts.h"
#include "projects/project/project_loading.h"
#include "shell/state/settings_file.h"
#include "store/data_folder.h"
#include "store/default_tables.h"

namespace voltrell::shell {
namespace {

// These indexes follow the order of the addTab calls in the constructor; applyRights uses them to
// disable and select pages, so both must change together.
constexpr int kAdvancedPage = 0;
constexpr int kBackupPage = 1;

// The layout is created on `page`, which owns it from then on; callers only add to it.
QVBoxLayout* buttonColumn(QWidget* page) {
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(32, 20, 32, 20);
  column->setSpacing(12);
  return column;
}

QPushButton* utilityButton(const QString& name, const QString& caption, QWidget* page) {
  QPushButton* button = forms::namedButton(name, caption, page);
  // Keeps Enter from pressing a button here, as several of them change or restore data.
  button->setAutoDefault(false);
  button->setMinimumHeight(button->sizeHint().height() * 3 / 2);
  return button;
}

}  // namespace

OtherUtilitiesWindow::OtherUtilitiesWindow(common::RunState& state, store::DataFolder& folder,
                                           const forms::Navigator& windows, QWidget* parent)
    : FormWindow(QStringLiteral("OTHUTILS"), QStringLiteral("Other Utilities"), parent),
      state_(state),
      folder_(folder),
      windows_(windows) {
  pages_ = new forms::PageFrame(QStringLiteral("PageFrame1"), this);
  pages_->addTab(advancedPage(), QStringLiteral("&Advanced Settings / Utilities"));
  pages_->addTab(backupPage(), QStringLiteral("&Import / Export Back-Up && Restore"));
  pages_->setCurrentIndex(kAdvancedPage);
  pages_->setUsesScrollButtons(false);  // both page captions shown whole

  QPushButton* close = addCloseButton(QStringLiteral("Quit"));
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(close);
  body()->addWidget(pages_);
  body()->addLayout(bottom);
  // Comes last because it works on pages_ and needs both tabs in place.
  applyRights();
}

QWidget* OtherUtilitiesWindow::advancedPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("Advanced"));
  QVBoxLayout* column = buttonColumn(page);
  QPushButton* printer =
      utilityButton(QStringLiteral("SETPRINTER"), QStringLiteral("Select &Printer"), page);
  onClick(printer, [this] { selectPrinter(); });
  column->addWidget(printer);
  column->addWidget(entryButton(QStringLiteral("ChangeProj"),
                                QStringLiteral("&Change Database No."),
                                windows_.changeProjectNumber, page));
  column->addWidget(entryButton(QStringLiteral("Reindex"), QStringLiteral("Pack and Reinde&x"),
                                windows_.packAndReindex, page));
  QPushButton* details =
      utilityButton(QStringLiteral("Selproj"), QStringLiteral("Change Project Details"), page);
  // Not made with entryButton, since this entry also takes the project number and the project has
  // to be reloaded afterwards.
  details->setEnabled(static_cast<bool>(windows_.projectSettings));
  onClick(details, [this] { changeProjectDetails(); });
  column->addWidget(details);
  column->addStretch(1);
  return page;
}

QWidget* OtherUtilitiesWindow::backupPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("BackupRestore"));
  QVBoxLayout* column = buttonColumn(page);
  column->addWidget(entryButton(QStringLiteral("BackUp"), QStringLiteral("&Back-Up Data"),
                                windows_.backup, page));
  column->addWidget(entryButton(QStringLiteral("Restore"), QStringLiteral("&Restore Data"),
                                windows_.restore, page));
  column->addWidget(entryButton(QStringLiteral("ZipFile"),
                                QStringLiteral("Location of &Zip program"), windows_.zipLocation,
                                page));
  QPushButton* defaults =
      utilityButton(QStringLiteral("SaveDefaults"),
                    QStringLiteral("&Save Settings as Defaults for New Projects"), page);
  onClick(defaults, [this] { saveDefaults(); });
  column->addWidget(defaults);
  column->addStretch(1);
  return page;
}

// A button that opens the window of `entry` (disabled while the entry is empty); the
// utilities close once that window ended the program.
QPushButton* OtherUtilitiesWindow::entryButton(const QString& name, const QString& caption,
                                               const forms::WindowEntry& entry, QWidget* page) {
  QPushButton* button = utilityButton(name, caption, page);
  button->setEnabled(static_cast<bool>(entry));
  // `entry` is captured by reference and called long after this method returns. It must therefore
  // be a member of the navigator, which outlives the window, and never a temporary.
  onClick(button, [this, &entry] {
    entry(state_, folder_, this);
    if (forms::endRequested()) closeWindow();
  });
  return button;
}

// Qt sends WindowActivate whenever the window becomes the active one, including on return from a
// child window, so a changed userid takes effect without reopening. The event still goes on to the
// base class, which needs it for its own handling.
bool OtherUtilitiesWindow::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) applyRights();
  return FormWindow::event(event);
}

// For userid "U" the first page is disabled and the back-up page brought forward, since disabling
// a tab alone would not settle which page is shown. For other ids the tab is enabled again and the
// current page stays as it is, so coming back to the window does not move the user.
void OtherUtilitiesWindow::applyRights() {
  const bool viewOnly = state_.userid == QStringLiteral("U");
  pages_->setTabEnabled(kAdvancedPage, !viewOnly);
  if (viewOnly) pages_->setCurrentIndex(kBackupPage);
}

// Yes selects the default printer, anything else leads to the printer chooser. Either way three
// things must agree: the printer in use, printername in the state, and the settings file.
void OtherUtilitiesWindow::selectPrinter() {
  const forms::MessageAnswer answer =
      forms::showMessage(QStringLiteral("Do you want to select the 'Windows DEFAULT' Printer"),
                         QStringLiteral("Select Default"), forms::MessageIcon::Exclamation,
                         forms::MessageButtons::YesNo);
  if (answer == forms::MessageAnswer::Yes) {
    // The printer service is given an empty name here, while the state and the file hold the word
    // "DEFAULT", the same word READ_INIFILE falls back to when a stored printer is no longer
    // installed.
    forms::printers().setCurrentPrinter(QString());
    state_.printername = QStringLiteral("DEFAULT");
    UPDATE_INIFILE(state_);
    return;
  }
  // The chooser makes the picked printer current before handing its name back; SETPRINTER then
  // stores the name and writes the file. On cancel the empty optional passes through and nothing
  // changes.
  SETPRINTER(state_, [] {
    const std::optional<QString> chosen = forms::printers().choosePrinter();
    if (chosen) forms::printers().setCurrentPrinter(*chosen);
    return chosen;
  });
}

// The details window works on the project's stored data, so the project is reloaded afterwards to
// bring the state up to date. The end flag is tested first, as there is no point in reloading when
// the program is stopping.
void OtherUtilitiesWindow::changeProjectDetails() {
  windows_.projectSettings(state_, folder_, state_.project, this);
  if (forms::endRequested()) {
    closeWindow();
    return;
  }
  projects::RELOAD_PROJECT(state_, folder_, windows_);
}

// Copies settings of the open database into the defaults folder after a confirmation; only Yes
// goes ahead.
void OtherUtilitiesWindow::saveDefaults() {
  const forms::MessageAnswer answer = forms::showMessage(
      QStringLiteral("Save current Database settings as defaults for new Databases"),
      QStringLiteral("Are You Sure"), forms::MessageIcon::Exclamation,
      forms::MessageButtons::YesNo);
  if (answer != forms::MessageAnswer::Yes) return;
  // whereami already ends with a separator, so "/opt/app/" gives "/opt/app/DEFAULTS/".
  const store::DataFolder defaults(state_.whereami + QStringLiteral("DEFAULTS/"));
  // A false result is reported with the folder's path, so the user can see which location could
  // not be written.
  if (store::saveDefaults(folder_, defaults, state_.project)) {
    forms::showMessage(QStringLiteral("Saved Database Settings"), QStringLiteral("Ok"));
  } else {
    forms::showMessage(QStringLiteral("Unable to save the Database Settings in ") + defaults.path(),
                       QStringLiteral("Error"));
  }
}

// Blocks until the utilities close. An end request made inside stays set for the caller to test,
// as the main menu does after each window it opens.
void OTHUTILS(common::RunState& state, store::DataFolder& folder, const forms::Navigator& windows,
              QWidget* parent) {
  OtherUtilitiesWindow window(state, folder, windows, parent);
  window.exec();
}

}  // namespace voltrell::shell
