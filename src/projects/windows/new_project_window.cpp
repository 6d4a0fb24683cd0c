/*
 * Offers three ways to bring databases into the list and remembers which one ended the window. The
 * option group drives applyChoice(), which takes the button caption, the enabled inputs and the
 * explanation from setupOf(); select() then stores the choice in outcome_ and branches on it.
 * Choice 1 derives the path from the abbreviation and appends an entry, choice 2 only closes the
 * window, and choice 3 searches the folders as long work before it changes the list. A refused
 * entry or a fruitless search keeps the window open for correction.
 */
#include "projects/windows/new_project_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/path_helpers.h"
#include "common/run_state.h"
#include "forms/choice_inputs.h"
#include "forms/long_work.h"
#include "forms/services/choosers.h"
#include "forms/services/messages.h"
#include "forms/text_box.h"
#include "forms/window_parts.h"
#include "projects/databases/database_list.h"
#include "projects/databases/entry_rules.h"
#include "projects/databases/folder_search.h"
#include "projects/databases/list_entries.h"
#include "projects/windows/readable_text.h"

namespace voltrell::projects {
namespace {

// What one choice changes in the window. The caption points to a string literal, so it stays valid
// after setupOf() returns; the flags enable an input or, for the folder chooser, show it.
struct ChoiceSetup {
  const char* caption;
  bool subDir;
  bool desc;
  bool dataPath;
  bool folderChooser;
  QString explanation;
};

// Choice 1 has no case of its own: it takes the default branch, as would a number outside 1 to 3.
// A new option therefore needs its own case here, or it will look like choice 1.
ChoiceSetup setupOf(int choice, const QString& systemname) {
  const QChar br = QLatin1Char('\n');
  switch (choice) {
    case 2:
      return {"&Take Me Back and Let Me Look for The Database",
              false,
              false,
              false,
              false,
              QStringLiteral(
                  "Use this option to gain access to existing databases from this WORKSTATION - "
                  "YOU WILL BE TAKEN BACK TO THE LIST OF DATABASES AND WILL HAVE TO COMPLETE "
                  "THE PATH AND DESCRIPTION MANUALLY.")};
    case 3:
      return {
          "&Start looking for databases",
          false,
          false,
          true,
          true,
          QStringLiteral("Use this option to get ") + systemname +
              QStringLiteral(" to look for, and add, any databases") + br +
              QStringLiteral("THAT ARE BELOW THE DATA PATH YOU SPECIFY.") + br +
              QStringLiteral("THIS OPTION IS USEFUL IF YOU HAVE LOST YOUR LIST OF DATABASES, OR "
                             "WISH TO BRING IT UP TO DATE.")};
    default:
      return {"&Ok Create Me a New Database",
              true,
              true,
              false,
              false,
              QStringLiteral(
                  "Use this option to create new databases in new folders based on THE CURRENT "
                  "BASE FOLDER AND THE DATABASE NUMBER - WHICH YOU CAN ENTER BELOW.") +
                  br +
                  QStringLiteral(
                      "If you are TRYING TO ACCESS AN EXISTING DATABASE FROM THIS WORKSTATION "
                      "SELECT OPTION 2.")};
  }
}

}  // namespace

NewProjectWindow::NewProjectWindow(common::RunState& state, DatabaseList& list, QWidget* parent)
    : FormWindow(QStringLiteral("NEWPROJ"), QStringLiteral("New Database"), parent),
      state_(state),
      list_(list) {
  body()->addWidget(forms::headingLabel(QStringLiteral("Heading"),
                                        QStringLiteral("Add New Database"), {.scale = 1.4}, this));

  option_ = new forms::OptionGroup(
      QStringLiteral("Option"),
      {QStringLiteral("&1. Specify Details Below (normally for Completely New Databases)"),
       QStringLiteral("&2. Specify Details On Database List (normally for Existing Databases)"),
       QStringLiteral("&3. Add All Databases below specified Data Path")},
      Qt::Vertical, this);
  body()->addWidget(option_);

  explain_ = new QLabel(this);
  explain_->setObjectName(QStringLiteral("Explain1"));
  explain_->setTextFormat(Qt::PlainText);
  explain_->setWordWrap(true);
  explain_->setFrameShape(QFrame::StyledPanel);
  explain_->setMargin(6);
  explain_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Keeps room for four lines plus 16 pixels, so a short explanation does not shrink the box. With
  // a line spacing of 15 that is 4 * 15 + 16 = 76 pixels.
  explain_->setMinimumHeight(explain_->fontMetrics().lineSpacing() * 4 + 16);
  body()->addWidget(explain_);

  buildInputs();
  auto* buttons = new QHBoxLayout;
  // Has no caption yet; applyChoice() supplies it, so that call must come before the window is
  // shown.
  select_ = forms::namedButton(QStringLiteral("Select"), QString(), this);
  QPushButton* quit = addCloseButton(QStringLiteral("Quit"), [this] {
    // select() stores the choice even when the entry is then refused, so outcome_ may hold 1 or 3
    // by now. Quitting must set it back, or the caller would take the refused choice as done.
    outcome_ = NewDatabaseOutcome::Cancelled;
    closeWindow();
  });
  buttons->addStretch();
  buttons->addWidget(select_);
  buttons->addWidget(quit);
  body()->addLayout(buttons);
  onClick(select_, [this] { select(); });

  connect(option_, &forms::OptionGroup::valueChanged, this,
          [this](int choice) { applyChoice(choice); });
  option_->setValue(1);
  // Called directly as well, so the window is set up whether or not setValue() reported a change.
  // A second run only sets the same properties again.
  applyChoice(1);
  subDir_->setFocus();
  setMinimumWidth(680);
}

void NewProjectWindow::buildInputs() {
  auto* inputs = new QGridLayout;
  subDir_ =
      new forms::TextBox(QStringLiteral("SubDir"), {.upperCase = true, .maxLength = 10}, this);
  desc_ =
      new forms::TextBox(QStringLiteral("Desc"),
                         {.upperCase = true, .selectOnEntry = true, .maxLength = kDescWidth}, this);
  dataPath_ = new forms::TextBox(QStringLiteral("DataPath"),
                                 {.selectOnEntry = true, .maxLength = kPathWidth}, this);
  getDataPath_ = forms::chooserButton(QStringLiteral("GetDataPath"), this);
  for (forms::TextBox* box : {subDir_, desc_, dataPath_}) keepTextReadableWhenDisabled(box);
  // The placeholder marks a description the user has not replaced yet; leaveSubDir() looks for it.
  desc_->setText(kPlaceholder);
  dataPath_->setText(state_.base_path);
  subDir_->setMaximumWidth(
      subDir_->fontMetrics().horizontalAdvance(QStringLiteral("WWWWWWWWWWWW")));

  const std::pair<const char*, QWidget*> rows[] = {{"Database Number or Abbreviation", subDir_},
                                                   {"Database Title or Description", desc_},
                                                   {"Data Path", dataPath_}};
  int row = 0;
  for (const auto& [label, input] : rows) {
    inputs->addWidget(forms::captionLabel(QString::fromLatin1(label), input, this), row, 0);
    inputs->addWidget(input, row, 1);
    ++row;
  }
  // Row 2 is the data path's row, the third entry of `rows`. Reordering that table means moving
  // this button too.
  inputs->addWidget(getDataPath_, 2, 2);
  inputs->setColumnStretch(1, 1);
  body()->addLayout(inputs);

  connect(subDir_, &QLineEdit::editingFinished, this, [this] { leaveSubDir(); });
  onClick(getDataPath_, [this] { chooseFolder(); });
}

// Sets captions, enabled states and the explanation, but leaves the contents of the inputs alone,
// so what was typed survives a change of choice.
void NewProjectWindow::applyChoice(int choice) {
  const ChoiceSetup setup = setupOf(choice, state_.systemname);
  select_->setText(QString::fromLatin1(setup.caption));
  subDir_->setEnabled(setup.subDir);
  desc_->setEnabled(setup.desc);
  dataPath_->setEnabled(setup.dataPath);
  getDataPath_->setVisible(setup.folderChooser);
  explain_->setText(setup.explanation);
}

// Fills the other two inputs from the abbreviation. The description is copied only while it still
// starts with the placeholder: after AB12 has been copied, changing the abbreviation to AB13
// leaves the description at AB12. The path has no such guard and is rebuilt from base_path each
// time.
void NewProjectWindow::leaveSubDir() {
  const QString typed = subDir_->text();
  if (desc_->text().startsWith(kPlaceholder) && !typed.trimmed().isEmpty()) desc_->setText(typed);
  dataPath_->setText(pathForAbbreviation(state_.base_path, typed));
}

void NewProjectWindow::chooseFolder() {
  const QString shown = dataPath_->text().trimmed();
  forms::FolderRequest request{QStringLiteral("Data Path"), QString()};
  // The shown path is offered as the start only if its drive is ready; otherwise the start folder
  // stays empty and the chooser is left to its own default.
  if (!shown.isEmpty() && common::isDriveReady(common::MYVOLNAME(shown)))
    request.startFolder = shown;
  if (const std::optional<QString> chosen = forms::choosers().chooseFolder(request)) {
    dataPath_->setText(*chosen);
  }
}

void NewProjectWindow::select() {
  // The cast relies on the option numbers 1 to 3 matching the enumerators, so both must be changed
  // together.
  outcome_ = static_cast<NewDatabaseOutcome>(option_->value());
  switch (outcome_) {
    case NewDatabaseOutcome::EntryAppended:
      createEntry();
      return;
    case NewDatabaseOutcome::ManualEntry:
      closeWindow(QDialog::Accepted);
      return;
    case NewDatabaseOutcome::FolderSearched:
      searchFolder();
      return;
    // Listed to keep the switch complete over the enum; the options themselves are numbered from
    // 1.
    case NewDatabaseOutcome::Cancelled:
      return;
  }
}

void NewProjectWindow::createEntry() {
  // Run again here because the button can be triggered by its shortcut while the cursor is still
  // in the abbreviation box. Without it the path could belong to an earlier abbreviation.
  leaveSubDir();
  const QString path = dataPath_->text();
  // Each refusal puts the focus on the input that can cure it. For a listed or overlong path that
  // is the abbreviation, since the path box is disabled for this choice and its text is derived
  // from the abbreviation.
  switch (appendNewEntry(list_, state_.base_path, desc_->text(), path)) {
    case NewEntryOutcome::AbbreviationMissing:
      forms::showMessage(QStringLiteral("You Must Specify a Unique Database Abbreviation"),
                         QStringLiteral("Error"));
      subDir_->setFocus();
      return;
    case NewEntryOutcome::DescriptionHeld:
      forms::showMessage(QStringLiteral("A Database with this Description Already Exists"),
                         QStringLiteral("Error"));
      desc_->setFocus();
      return;
    case NewEntryOutcome::PathListed:
      forms::showMessage(QStringLiteral("An Entry For This Database Already Exists"),
                         QStringLiteral("Error"));
      subDir_->setFocus();
      return;
    case NewEntryOutcome::PathTooLong:
      forms::showMessage(
          QStringLiteral("The database list cannot hold this path:") + state_.crlf + path,
          QStringLiteral("Error"));
      subDir_->setFocus();
      return;
    case NewEntryOutcome::Appended:
      closeWindow(QDialog::Accepted);
      return;
  }
}

void NewProjectWindow::searchFolder() {
  setStatus(QStringLiteral("Checking Base Data Path..."));
  QString folder = dataPath_->text().trimmed();
  // A blank path is passed on blank, without a separator, and the adjusted path is shown to the
  // user before the search starts.
  if (!folder.isEmpty()) folder = common::withClosingSeparator(folder);
  dataPath_->setText(folder);
  FolderSearchCounts counts;
  // The folders are read as long work; the list, which the picker's grid shows, is changed
  // on the window's thread afterwards.
  std::vector<FoundDatabase> found;
  FolderSearchOutcome outcome = FolderSearchOutcome::Done;
  // The search reports from the long work, so each status text is handed to the window's thread.
  // It is captured by value because the posted call may run after the reporting call has returned.
  const auto posted = [this](const QString& text) {
    forms::postToWindow(this, [this, text] { setStatus(text); });
  };
  // The work writes to this method's locals by reference, and they are read straight after the
  // call, so runLongWork() must not return before the work has finished.
  forms::runLongWork([&] { outcome = findDatabases(folder, posted, counts, found); });
  // From here on the code is back on the window's thread, so the status can be set directly.
  const auto status = [this](const QString& text) { setStatus(text); };
  // The list is changed only after a completed search. The same counts go through both steps, so
  // the summary below can cover the search and the adding.
  if (outcome == FolderSearchOutcome::Done) addFoundDatabases(list_, found, status, counts);
  switch (outcome) {
    case FolderSearchOutcome::FolderMissing:
      forms::showMessage(QStringLiteral("Sorry the path you have specified is NOT valid"),
                         QStringLiteral("Problem"));
      dataPath_->setFocus();
      return;
    case FolderSearchOutcome::NothingFound:
      forms::showMessage(QStringLiteral("Sorry - No Database Folders Found in specified location"),
                         QStringLiteral("No Data"));
      dataPath_->setFocus();
      return;
    case FolderSearchOutcome::Done:
      forms::showMessage(folderSearchSummary(counts, state_.crlf), QStringLiteral("Done"));
      closeWindow(QDialog::Accepted);
      return;
  }
}

// The outcome is read from the window after exec() has returned. It starts as Cancelled, so a
// window closed before Select was ever pressed reports that.
NewDatabaseOutcome NEWPROJ(common::RunState& state, DatabaseList& list, QWidget* parent) {
  NewProjectWindow window(state, list, parent);
  window.exec();
  return window.outcome();
}

}  // namespace voltrell::projects
