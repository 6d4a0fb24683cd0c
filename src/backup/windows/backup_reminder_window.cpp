/*
 * Shows the backup reminder as a modal window. The constructor reads the last backup date from the
 * parameter table once and lays out the text, the tick box and the Ok button. The tick takes
 * effect only through ok(), which writes to the same table and to the run state before closing;
 * leaving the window another way changes neither.
 */
#include "backup/windows/backup_reminder_window.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "backup/backup_record.h"
#include "common/run_state.h"
#include "forms/choice_inputs.h"
#include "forms/window_parts.h"
#include "store/data_folder.h"
#include "store/parameter_keys.h"

namespace voltrell::backup {

BackupReminderWindow::BackupReminderWindow(common::RunState& state, store::DataFolder& folder,
                                           QWidget* parent)
    : FormWindow(QStringLiteral("WARNBACK"), QStringLiteral("Back Up Not Done"), parent),
      state_(state),
      folder_(folder) {
  auto* text = new QPlainTextEdit(this);
  text->setObjectName(QStringLiteral("Text"));
  text->setReadOnly(true);
  text->setFocusPolicy(Qt::NoFocus);
  QString shown = reminderText(lastBackupText(folder.parameterTable()), state.crlf);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text->setPlainText(shown);
  // The least size follows the font: three sentences with a blank line between them make five
  // lines, and two more leave room for a long sentence that wraps.
  text->setMinimumSize(text->fontMetrics().horizontalAdvance(QString(52, QLatin1Char('n'))),
                       text->fontMetrics().lineSpacing() * 7);
  dontShow_ = new forms::CheckBox(QStringLiteral("BackUpWarning"),
                                  QStringLiteral("&Don't show me this again"), this);
  QPushButton* okButton = forms::namedButton(QStringLiteral("OK"), QStringLiteral("&Ok"), this);
  okButton->setMinimumWidth(okButton->sizeHint().width() + 24);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(dontShow_);
  bottom->addStretch(1);
  bottom->addWidget(okButton);
  body()->addWidget(text, 1);
  body()->addLayout(bottom);
  onClick(okButton, [this] { ok(); });
  okButton->setDefault(true);
  okButton->setFocus();
}

void BackupReminderWindow::ok() {
  if (dontShow_->isChecked()) {
    // The flag in the table outlasts this run; the one in the run state makes the choice count at
    // once, without the table being read again.
    store::SETFLAGBYREF(folder_.parameterTable(), store::kBackup, false);
    state_.backupwarning = false;
  }
  closeWindow(QDialog::Accepted);
}

void WARNBACK(common::RunState& state, store::DataFolder& folder, QWidget* parent) {
  BackupReminderWindow window(state, folder, parent);
  window.exec();
}

}  // namespace voltrell::backup
