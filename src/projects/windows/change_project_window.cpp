/*
 * Renumbers the open database from a small dialog. The button leads to changeNumber(), which
 * cleans the typed number, runs the checks that change nothing, asks for confirmation and then
 * renumbers the tables while the database is held alone. The hold ends before the data folder is
 * offered a move, and finish() then requests the end of the program. state_.project is not
 * assigned here, so the later steps can still read the old number from it.
 */
#include "projects/windows/change_project_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/run_state.h"
#include "forms/end_of_program.h"
#include "forms/services/messages.h"
#include "forms/text_box.h"
#include "forms/window_parts.h"
#include "projects/project/project_number.h"
#include "store/data_folder.h"
#include "store/exclusive_database.h"

namespace voltrell::projects {

// `state` and `folder` are kept by reference and must outlive the window. `rename` is only stored
// here; moveFolder() hands it on to moveDataFolder().
ChangeProjectWindow::ChangeProjectWindow(common::RunState& state, store::DataFolder& folder,
                                         QWidget* parent, FolderRename rename)
    : FormWindow(QStringLiteral("CHANPROJ"), QStringLiteral("Change Database Number"), parent),
      state_(state),
      folder_(folder),
      rename_(std::move(rename)) {
  QLabel* heading = forms::headingLabel(
      QStringLiteral("Heading"), QStringLiteral("Change Database Number"), {.scale = 1.5}, this);
  heading->setAlignment(Qt::AlignCenter);

  jobNo_ = new forms::TextBox(
      QStringLiteral("JobNo"),
      {.upperCase = true, .selectOnEntry = true, .maxLength = kProjectNumberWidth}, this);
  jobNo_->setText(state_.project);
  // The width is measured as twelve capital W's, a wide letter, because the box turns its text
  // into upper case.
  jobNo_->setMinimumWidth(jobNo_->fontMetrics().horizontalAdvance(QString(12, QLatin1Char('W'))));
  dataPath_ = forms::readOnlyValue(QStringLiteral("DataPath"), this);
  dataPath_->setText(folder_.path());
  dataPath_->setMinimumWidth(
      dataPath_->fontMetrics().horizontalAdvance(QString(48, QLatin1Char('W'))));
  auto* fields = new QGridLayout;
  fields->addWidget(forms::captionLabel(QStringLiteral("&New Database Number"), jobNo_, this), 0,
                    0);
  fields->addWidget(jobNo_, 0, 1, Qt::AlignLeft);
  fields->addWidget(forms::captionLabel(QStringLiteral("Path To Data"), dataPath_, this), 1, 0);
  fields->addWidget(dataPath_, 1, 1);
  fields->setColumnStretch(1, 1);

  QPushButton* change = forms::namedButton(QStringLiteral("ChangeNumber"),
                                           QStringLiteral("&Change Database Number"), this);
  body()->addWidget(heading);
  body()->addSpacing(8);
  body()->addLayout(fields);
  body()->addSpacing(8);
  body()->addLayout(forms::actionRow({change}, addCloseButton(QStringLiteral("Quit"))));
  onClick(change, [this] { changeNumber(); });
  jobNo_->setFocus();
}

void ChangeProjectWindow::changeNumber() {
  const QString newNumber = cleanProjectNumber(jobNo_->text());
  // The cleaned number is written back before the checks, so the user sees exactly the value that
  // is checked and stored, also when it is refused.
  jobNo_->setText(newNumber);
  if (refusedBeforeChange(newNumber)) return;
  const forms::MessageAnswer answer =
      forms::showMessage(QStringLiteral("Change Database Number"), QStringLiteral("Are You Sure"),
                         forms::MessageIcon::Exclamation, forms::MessageButtons::YesNo);
  if (answer != forms::MessageAnswer::Yes) return;

  setStatus(QStringLiteral("Changing Database Number..."));
  // Comes after the checks and the confirmation, so a refusal or a No leaves the tables as they
  // were.
  folder_.closeTables();
  {
    // Preset to Locked, so if take() returns null without giving a reason the lock message is
    // shown.
    auto refusal = store::ExclusiveDatabase::Refusal::Locked;
    const std::unique_ptr<store::ExclusiveDatabase> held =
        store::ExclusiveDatabase::take(folder_, &refusal);
    if (!held) {
      setStatus(QString());
      if (refusal == store::ExclusiveDatabase::Refusal::Locked) {
        forms::showMessage(QStringLiteral("Unable to Lock System"), QStringLiteral("Error"));
      } else {
        forms::showMessage(QStringLiteral("Cannot Update - the Project is in use by another User"),
                           QStringLiteral("Problem"));
      }
      return;
    }
    // `held` is destroyed at the end of this block. That must stay ahead of offerMove(), because
    // files still open inside a folder can stop it from being renamed.
    renumberTables(*held, newNumber, [this](const QString& status) { setStatus(status); });
  }
  // Nothing is returned from the move: whether it is declined, fails or succeeds, the tables
  // already carry the new number, so finish() has to follow.
  offerMove(newNumber);
  finish();
}

// The checks that leave everything as it was, each with its message.
bool ChangeProjectWindow::refusedBeforeChange(const QString& newNumber) {
  // A missing or unchanged number puts the focus back in the number box, where it can be
  // corrected. A missing database does not, as another number would not cure it.
  switch (checkRenumbering(state_.project, newNumber, folder_)) {
    case RenumberCheck::NumberMissing:
      forms::showMessage(QStringLiteral("Database Must Be Entered"), QStringLiteral("Error"));
      jobNo_->setFocus();
      return true;
    case RenumberCheck::SameNumber:
      forms::showMessage(QStringLiteral("Current and New Project Numbers are the same!"),
                         QStringLiteral("Error"));
      jobNo_->setFocus();
      return true;
    case RenumberCheck::NoDatabase:
      forms::showMessage(state_.systemname + QStringLiteral(" Database Does Not Exist"),
                         QStringLiteral("Error"));
      return true;
    case RenumberCheck::Ready:
      return false;
  }
  // Reached only by a value outside the listed cases, which counts as refused, so nothing is
  // changed.
  return true;
}

void ChangeProjectWindow::offerMove(const QString& newNumber) {
  const QString from = folder_.path();
  // state_.project still holds the old number here, which is what the proposal looks for in the
  // folder's path. No proposal, or one that moveOffered() turns down, ends the step without a
  // message.
  const std::optional<QString> proposed = proposedDataLocation(from, state_.project, newNumber);
  if (!proposed || !moveOffered(from, *proposed)) return;
  const forms::MessageAnswer answer = forms::showMessage(
      QStringLiteral("Attempt to Change Data Location:") + state_.crlf + QStringLiteral("From:") +
          from + state_.crlf + QStringLiteral("To:") + *proposed,
      QStringLiteral("Change Data Location"), forms::MessageIcon::Exclamation,
      forms::MessageButtons::YesNo);
  if (answer == forms::MessageAnswer::Yes) moveFolder(*proposed);
}

// Carries out the move the user agreed to. Both failures show the same advice under different
// titles and return before the database list is touched; only a complete move goes on to correct
// the list.
void ChangeProjectWindow::moveFolder(const QString& proposed) {
  const QString from = folder_.path();
  const QString manually =
      QStringLiteral("Unable to change Data Location.") + state_.crlf + state_.crlf +
      QStringLiteral("If you need to do this you will have to do it manually.");
  switch (moveDataFolder(from, proposed, rename_)) {
    case MoveOutcome::RenameFailed:
      forms::showMessage(manually, QStringLiteral("System Problem"));
      return;
    case MoveOutcome::MovedWithoutDatabase:
      forms::showMessage(manually, QStringLiteral("Problem"));
      return;
    case MoveOutcome::Moved:
      break;
  }
  // The list entry is changed from the old path to the new one only after the folder has moved. If
  // that fails the folder is not moved back; the user is told to correct the list by hand.
  if (correctDatabaseList(state_.doclocation, state_.dtafile, from, proposed)) {
    forms::showMessage(QStringLiteral("Data Location Changed on this workstation for ") +
                           state_.systemname + QStringLiteral(" only.") + state_.crlf +
                           QStringLiteral("You must check other workstations manually."),
                       QStringLiteral("Changed"));
  } else {
    forms::showMessage(QStringLiteral("Data Location Changed, but the list of Databases on this "
                                      "workstation could not be corrected.") +
                           state_.crlf + QStringLiteral("You must correct it manually."),
                       QStringLiteral("Problem"));
  }
}

void ChangeProjectWindow::finish() {
  setStatus(QStringLiteral("Database Number Change Completed"));
  forms::showMessage(QStringLiteral("Sorry - You Now Have To Exit and ReLoad ") +
                         state_.systemname + QStringLiteral(" System"),
                     QStringLiteral("Quit"), forms::MessageIcon::None);
  // Requested before the window closes, so code that resumes after exec() can already see that the
  // program is ending.
  forms::requestEnd();
  closeWindow(QDialog::Accepted);
}

// Passes no fourth argument, so the window uses the default renameFolder. The window lives on the
// stack, and exec() keeps it alive until it is closed.
void CHANPROJ(common::RunState& state, store::DataFolder& folder, QWidget* parent) {
  ChangeProjectWindow window(state, folder, parent);
  window.exec();
}

}  // namespace voltrell::projects
