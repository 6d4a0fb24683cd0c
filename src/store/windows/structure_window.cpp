/*
 * Compares the database's stored version with the program's and, when they call for it, shows a
 * window that either limits the user to viewing or runs the upgrade. UPDATE_STRU makes the check,
 * reads the stored version and closes the tables before the window opens. The constructor chooses
 * between the two cases and enables the matching button. updateNow() runs the upgrade with this
 * window as its progress receiver, then offers "Done" or asks the program to end.
 */
#include "store/windows/structure_window.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/run_state.h"
#include "forms/end_of_program.h"
#include "forms/long_work.h"
#include "forms/services/messages.h"
#include "forms/window_parts.h"
#include "store/data_folder.h"

namespace voltrell::store {

StructureWindow::StructureWindow(common::RunState& state, DataFolder& folder,
                                 const std::string& storedVersion, QWidget* parent)
    : FormWindow(QStringLiteral("STRUCTURE"), QStringLiteral("Updating Database Structure"),
                 parent),
      state_(state),
      folder_(folder) {
  secondStatus_ = forms::readOnlyValue(QStringLiteral("Message2"), this);
  text_ = new QPlainTextEdit(this);
  text_->setObjectName(QStringLiteral("Text"));
  text_->setReadOnly(true);
  text_->setMinimumSize(460, 140);
  done_ = forms::namedButton(QStringLiteral("Done"), QStringLiteral("&Done"), this);
  doIt_ = forms::namedButton(QStringLiteral("DOIT"), QStringLiteral("&Update Structure Now"), this);
  quit_ = forms::namedButton(QStringLiteral("Quit"), QStringLiteral("E&xit System"), this);
  body()->addWidget(secondStatus_);
  body()->addWidget(text_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(done_);
  buttons->addWidget(doIt_);
  buttons->addWidget(quit_);
  body()->addLayout(buttons);
  onClick(done_, [this] { closeWindow(QDialog::Accepted); });
  onClick(doIt_, [this] { updateNow(); });
  // The end is requested before the window closes, so the request is already made when exec()
  // returns to UPDATE_STRU.
  onClick(quit_, [this] {
    forms::requestEnd();
    closeWindow();
  });

  setStatus(QStringLiteral("System Version: ") + state.version.trimmed() +
            QStringLiteral("  Database Version:") + QString::fromStdString(storedVersion));
  secondStatus_->setText(state.datalocation);
  secondStatus_->home(false);  // a long folder shows its start
  // Both buttons start hidden and disabled, and the branch below brings back just one. "Exit
  // System" stays usable in either case.
  done_->hide();
  done_->setEnabled(false);
  doIt_->hide();
  doIt_->setEnabled(false);
  // The order of the arguments matters: the stored version comes first. Swapped, an older database
  // would be taken for a newer one and get view only instead of the upgrade.
  if (isNewerVersion(storedVersion, state.version.toStdString())) {
    text_->setPlainText(
        QStringLiteral("This copy of the system is out-of-date.\n"
                       "Contact support to get it updated ASAP. \n"
                       "Your User Rights Have been set to View Only.\n"));
    // This writes to the caller's state while the window is being built, so the view-only right
    // applies whichever button is used and outlasts the window.
    state.userid = QStringLiteral("U");
    done_->setEnabled(true);
    done_->show();
  } else {
    text_->setPlainText(QStringLiteral("Database Structure Not up-to-date, Update It Now\n"));
    doIt_->setEnabled(true);
    doIt_->show();
  }
}

void StructureWindow::status(const QString& text) {
  forms::postToWindow(this, [this, text] { setStatus(text); });
}

void StructureWindow::append(const QString& text) {
  QString shown = text;
  // Each CR becomes a line break, so "A\rB" shows as two lines; a CR LF pair would give two
  // breaks.
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  forms::postToWindow(text_, [this, shown] {
    // insertPlainText() writes at the cursor, which the user can move by clicking in the box.
    // Going to the end first keeps the pieces in order. No line break is added, so a text
    // continues the last line unless it brings its own.
    text_->moveCursor(QTextCursor::End);
    text_->insertPlainText(shown);
  });
}

void StructureWindow::updateNow() {
  done_->setEnabled(false);
  UpgradeOutcome outcome = UpgradeOutcome::Done;
  forms::runLongWork(
      [&] { outcome = upgradeStructure(folder_, state_.version.toStdString(), *this); });
  switch (outcome) {
    // Both failures leave the buttons as they were and ask the program to end; "Done" is offered
    // only after a finished upgrade.
    case UpgradeOutcome::CannotLock:
      forms::showMessage(QStringLiteral("Unable to Lock System"), QStringLiteral("Error"));
      forms::requestEnd();
      return;
    case UpgradeOutcome::ContainerInUse:
      forms::showMessage(QStringLiteral("Cannot Update - the Project is in use by another User"),
                         QStringLiteral("Problem"));
      forms::requestEnd();
      return;
    case UpgradeOutcome::Done:
      done_->setEnabled(true);
      done_->show();
      doIt_->hide();
      doIt_->setEnabled(false);
      return;
  }
}

bool UPDATE_STRU(common::RunState& state, DataFolder& folder, QWidget* parent) {
  engine::Table& poppm = folder.parameterTable();
  if (!structureCheckNeeded(poppm, state.version.toStdString())) return true;
  // The version is copied into a string first, because `poppm` refers to a table of the folder and
  // must not be used after closeTables().
  const std::string stored = storedVersionAt(poppm);
  // Nothing is held open while the screen waits for the user.
  folder.closeTables();
  StructureWindow window(state, folder, stored, parent);
  window.exec();
  return true;
}

}  // namespace voltrell::store
