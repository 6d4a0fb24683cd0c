/*
 * Runs a modal window over one open header table and switches it between entering a new database
 * and working with an existing one. activate() positions the table and picks the mode by whether
 * the current header has a number; the constructor calls it as its last step, and edit() calls it
 * again once the settings window has returned. A successful save() moves straight to the
 * existing-project mode. modified_ remembers that a header was saved or the settings were opened,
 * and quit() uses it to decide whether to ask about applying the details.
 */
#include "projects/windows/project_menu_window.h"

#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/run_state.h"
#include "engine/codepage.h"
#include "forms/navigator.h"
#include "forms/services/messages.h"
#include "forms/text_box.h"
#include "forms/text_rules.h"
#include "forms/window_parts.h"
#include "projects/project/project_header.h"
#include "projects/project/project_loading.h"
#include "projects/project/project_number.h"
#include "store/data_folder.h"
#include "store/field_text.h"
#include "store/schema.h"

namespace voltrell::projects {
namespace {

forms::TextBox* upperCaseBox(const QString& name, int maxLength, engine::CodePage page,
                             QWidget* parent) {
  return new forms::TextBox(
      name, {.upperCase = true, .selectOnEntry = true, .maxLength = maxLength, .codePage = page},
      parent);
}

}  // namespace

ProjectMenuWindow::ProjectMenuWindow(common::RunState& state, store::DataFolder& folder,
                                     const forms::Navigator& windows, QWidget* parent)
    : FormWindow(QStringLiteral("MENUPROJ"), QStringLiteral("Select Database"), parent),
      state_(state),
      folder_(folder),
      windows_(windows),
      poppj_(folder.open(store::POPPJ)) {
  folder_.parameterTable();  // both tables are needed: a database without POPPM fails here
  // The boxes take their code page from the table the text goes into; showNewDatabase() reads it
  // back from the options of number_ for its own upper-casing.
  const engine::CodePage page = engine::codePageOfMark(poppj_->codePageMark());
  QLabel* heading = forms::headingLabel(
      QStringLiteral("Heading"), QStringLiteral("Database Selection Menu"), {.scale = 1.5}, this);
  heading->setAlignment(Qt::AlignCenter);

  number_ = upperCaseBox(QStringLiteral("ProjectNo"), kProjectNumberWidth, page, this);
  title_ = upperCaseBox(QStringLiteral("ProjTitle"), kProjectTitleWidth, page, this);
  number_->setMinimumWidth(number_->fontMetrics().horizontalAdvance(QString(12, QLatin1Char('W'))));
  title_->setMinimumWidth(title_->fontMetrics().horizontalAdvance(QString(48, QLatin1Char('W'))));
  // Lets eventFilter() see the number box lose focus.
  number_->installEventFilter(this);
  auto* fields = new QGridLayout;
  fields->addWidget(forms::captionLabel(QStringLiteral("Database"), number_, this), 0, 0);
  fields->addWidget(number_, 0, 1, Qt::AlignLeft);
  fields->addWidget(forms::captionLabel(QStringLiteral("Title"), title_, this), 1, 0);
  fields->addWidget(title_, 1, 1);
  fields->setColumnStretch(1, 1);

  add_ = forms::namedButton(QStringLiteral("Add"), QStringLiteral("&Save Database Details"), this);
  edit_ =
      forms::namedButton(QStringLiteral("Edit"), QStringLiteral("&Edit Database Details"), this);
  select_ =
      forms::namedButton(QStringLiteral("SelectBtn"), QStringLiteral("&Select Database"), this);
  // The close button runs quit() instead of closing directly, so the question about unapplied
  // details can come first.
  QPushButton* close = addCloseButton(QStringLiteral("Quit"), [this] { quit(); });
  // Qt dialogs let Enter press an auto-default button; with that off, Enter in a text box does not
  // set off one of these three.
  for (QPushButton* each : {add_, edit_, select_}) {
    each->setAutoDefault(false);
    each->setMinimumHeight(close->sizeHint().height());
    each->setMinimumWidth(each->sizeHint().width() + 24);
  }
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(add_);
  buttons->addWidget(edit_);
  buttons->addWidget(select_);
  buttons->addStretch(1);
  buttons->addWidget(close);

  body()->addWidget(heading);
  body()->addSpacing(8);
  body()->addLayout(fields);
  body()->addSpacing(8);
  body()->addLayout(buttons);

  onClick(add_, [this] { save(); });
  onClick(edit_, [this] { edit(); });
  onClick(select_, [this] { select(); });
  // Has to come last: it fills, shows, hides and focuses the controls created above.
  activate();
}

// Cleans the number as soon as the user leaves the box, but not while it is read-only, so the
// number of an existing project stays as stored. The event still goes on to the base class,
// because the box needs its own focus handling.
bool ProjectMenuWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == number_ && event->type() == QEvent::FocusOut && !number_->isReadOnly()) {
    number_->setText(cleanProjectNumber(number_->text()));
  }
  return FormWindow::eventFilter(watched, event);
}

// Both boxes are filled from the record that goToHeader() leaves current, before the mode is
// chosen. showNewDatabase() then replaces the number with a proposal but keeps a title that is not
// blank.
void ProjectMenuWindow::activate() {
  engine::Table& poppj = *poppj_;
  goToHeader(poppj, state_.project);
  number_->setText(store::fieldText(poppj, store::fields::PROJECTNO));
  title_->setText(store::fieldText(poppj, store::fields::PROJTITLE));
  if (hasProjectNumber(poppj)) {
    showExistingProject();
  } else {
    showNewDatabase();
  }
}

void ProjectMenuWindow::showExistingProject() {
  setStatus(
      QStringLiteral("Click 'Select Database' to continue, or 'Edit Database' to set Defaults "));
  number_->setReadOnly(true);
  title_->setReadOnly(true);
  add_->hide();
  edit_->show();
  // Editing needs both a settings window to call and a user id other than "U"; otherwise the
  // button stays visible but disabled.
  edit_->setEnabled(windows_.projectSettings && state_.userid != QStringLiteral("U"));
  select_->show();
  // Enabled before it gets the focus, since Qt ignores setFocus() on a disabled widget.
  select_->setEnabled(true);
  select_->setFocus();
}

void ProjectMenuWindow::showNewDatabase() {
  setStatus(QStringLiteral(
      "Complete Database No. & Title - Then Click on 'Save Database Details' to Save."));
  const engine::CodePage page = number_->options().codePage;
  // The proposal is derived from the data folder's location and replaces whatever activate() put
  // in the box.
  number_->setText(forms::toUpperInPage(proposedProjectNumber(state_.datalocation), page));
  // A title already in the header wins; the one in the run state is a fallback for a blank box. It
  // is cut after upper-casing, so the width limit applies to the final text.
  if (title_->text().trimmed().isEmpty() && !state_.projtitle.trimmed().isEmpty()) {
    title_->setText(forms::toUpperInPage(state_.projtitle, page).left(kProjectTitleWidth));
  }
  number_->setReadOnly(false);
  title_->setReadOnly(false);
  add_->show();
  add_->setEnabled(true);
  edit_->hide();
  select_->hide();
  number_->setFocus();
}

void ProjectMenuWindow::save() {
  // Cleaned again here because Save can be reached without the box losing focus, for instance by
  // its keyboard shortcut. The box then shows the same number that is passed on for saving.
  number_->setText(cleanProjectNumber(number_->text()));
  switch (
      saveNewHeader(state_, *poppj_, folder_.parameterTable(), number_->text(), title_->text())) {
    // Both refusals leave the window in new-database mode with the typed text in place, so the
    // user can correct the number and save again.
    case SaveOutcome::NumberMissing:
      forms::showMessage(QStringLiteral("Database Must Be Entered"), QStringLiteral("Error"));
      number_->setFocus();
      return;
    case SaveOutcome::NumberExists:
      forms::showMessage(QStringLiteral("Database Already Exists"), QStringLiteral("Error"));
      number_->setFocus();
      return;
    case SaveOutcome::Saved:
      showExistingProject();
      modified_ = true;
      return;
  }
}

// modified_ is set whatever the user did in the settings window, as nothing is returned to tell.
// activate() then goes to the header again, so the boxes show what it holds now.
void ProjectMenuWindow::edit() {
  if (!windows_.projectSettings) return;
  windows_.projectSettings(state_, folder_, store::fieldText(*poppj_, store::fields::PROJECTNO),
                           this);
  modified_ = true;
  activate();
}

void ProjectMenuWindow::select() {
  if (!hasProjectNumber(*poppj_)) {
    forms::showMessage(QStringLiteral("Sorry, You Must have a Database to go further"),
                       QStringLiteral("Select a Database"));
    return;
  }
  // The open header table is lent to the reload and still belongs to this window, so the reload
  // has to run before the window closes and is destroyed.
  RELOAD_PROJECT(state_, folder_, windows_, poppj_.get());
  closeWindow(QDialog::Accepted);
}

// The question also appears when nothing was modified but no project is current: opening the menu
// with a blank `project` and pressing Quit at once is enough. Yes applies the header record on
// which poppj_ stands; either answer closes the window.
void ProjectMenuWindow::quit() {
  if (modified_ || state_.project.trimmed().isEmpty()) {
    const forms::MessageAnswer answer =
        forms::showMessage(QStringLiteral("You May Have Modified The Database Details.") +
                               state_.crlf + QStringLiteral("Do you want to apply them from Now"),
                           QStringLiteral("Modified Details"), forms::MessageIcon::Exclamation,
                           forms::MessageButtons::YesNo);
    if (answer == forms::MessageAnswer::Yes) {
      applyShownProject(state_, *poppj_, folder_.parameterTable());
    }
  }
  closeWindow();
}

// The dialog result is dropped, so a caller learns of the choice from `state`. The header table
// closes when the window goes out of scope here.
void MENUPROJ(common::RunState& state, store::DataFolder& folder, const forms::Navigator& windows,
              QWidget* parent) {
  ProjectMenuWindow window(state, folder, windows, parent);
  window.exec();
}

}  // namespace voltrell::projects
