/*
 * Runs the creation, packing and reindexing of the tables and reports its steps in a row of
 * read-only boxes. The constructor puts the mode into the shared `doitnow`; in immediate mode
 * showEvent() queues a click on the work button, in manual mode the user clicks it. doIt() hands
 * this window to the work as its progress receiver and acts on the outcome. After success,
 * finish() either asks the program to end or turns the button into "Continue" and clicks it to
 * close the window.
 */
#include "store/windows/make_tables_window.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "common/run_state.h"
#include "forms/end_of_program.h"
#include "forms/long_work.h"
#include "forms/services/messages.h"
#include "forms/window_parts.h"
#include "store/data_folder.h"

namespace voltrell::store {

MakeTablesWindow::MakeTablesWindow(common::RunState& state, DataFolder& folder,
                                   TableCreationMode mode, QWidget* parent)
    : FormWindow(QStringLiteral("MAKETABL"), QStringLiteral("Make Tables"), parent),
      state_(state),
      folder_(folder) {
  const bool immediate = mode == TableCreationMode::Immediate;
  // showEvent() and finish() read the mode from this flag, not from the argument, so a change to
  // it while the window is open changes how the run ends.
  state_.doitnow = immediate;
  status(QStringLiteral("Database in: ") + state_.datalocation);

  QLabel* heading = forms::headingLabel(QStringLiteral("Heading"),
                                        QStringLiteral("Make/Index Tables"), {.scale = 1.3}, this);
  heading->setAlignment(Qt::AlignCenter);
  body()->addWidget(heading);

  auto* boxes = new QFormLayout;
  body()->addLayout(boxes);
  const std::pair<const char*, const char*> rows[] = {{"POPPJ", "Project General Details"},
                                                      {"POPPM", "System Codes"},
                                                      {"POPASSET", "Assets"},
                                                      {"POPEVENT", "Events"},
                                                      {"PopAtt", "Attachments"},
                                                      {"PopHol", "Holidays"},
                                                      {"AllOthers", "Others"}};
  for (const auto& [name, label] : rows) {
    QLineEdit* box = forms::readOnlyValue(QString::fromLatin1(name), this);
    box->setMinimumWidth(260);
    boxes->addRow(QString::fromLatin1(label), box);
    // These names are the keys that box() looks up, so they must match the ones the work reports.
    boxes_.insert(QString::fromLatin1(name), box);
  }

  auto* buttons = new QHBoxLayout;
  doIt_ = forms::namedButton(QStringLiteral("DOIT"), QStringLiteral("&Do It!"), this);
  close_ = addCloseButton(QStringLiteral("Quit"));
  buttons->addStretch();
  buttons->addWidget(doIt_);
  buttons->addWidget(close_);
  body()->addLayout(buttons);
  onClick(doIt_, [this] { doIt(); });
  doIt_->setVisible(!immediate);
  close_->setVisible(!immediate);
  setMinimumWidth(520);
}

void MakeTablesWindow::status(const QString& text) {
  forms::postToWindow(this, [this, text] { setStatus(text); });
}

void MakeTablesWindow::box(const QString& box, const QString& text) {
  // QHash::value() gives null for a name without a row, and progress for it is dropped. The hash
  // is filled in the constructor and only read afterwards, so this lookup can run on the work's
  // thread.
  QLineEdit* field = boxes_.value(box);
  if (field == nullptr) return;
  forms::postToWindow(field, [field, text] { field->setText(text); });
}

void MakeTablesWindow::showEvent(QShowEvent* event) {
  FormWindow::showEvent(event);
  // A window can get several show events, so `started_` keeps the work from being queued twice.
  // The zero timer fires once control is back in the event loop, after this handler has returned.
  // click() needs the button enabled, not visible, so it works on the hidden one.
  if (state_.doitnow && !started_) {
    started_ = true;
    QTimer::singleShot(0, doIt_, &QPushButton::click);
  }
}

void MakeTablesWindow::doIt() {
  // The caption serves as the state: finish() sets "Continue", and the next click closes the
  // window instead of starting the work again. Both strings must stay the same.
  if (doIt_->text() == QStringLiteral("Continue")) {
    closeWindow(QDialog::Accepted);
    return;
  }
  const DataFolder defaults(state_.whereami + QStringLiteral("DEFAULTS/"));
  CreationOutcome outcome = CreationOutcome::Done;
  forms::runLongWork([&] { outcome = createPackAndReindex(folder_, defaults, *this); });
  switch (outcome) {
    case CreationOutcome::AlreadyLocked:
      // Another workstation took the lock after the main loop's test: the window stays,
      // now in manual mode, so the user can close it.
      state_.doitnow = false;
      forms::showMessage(QStringLiteral("Unable to Lock System"), QStringLiteral("Error"));
      // Immediate mode hid both buttons, and this is the one that comes back.
      close_->setVisible(true);
      return;
    case CreationOutcome::CannotLock:
      forms::showMessage(QStringLiteral("Unable to Lock System"), QStringLiteral("Error"));
      forms::requestEnd();
      return;
    case CreationOutcome::Done:
      finish();
      return;
  }
}

void MakeTablesWindow::finish() {
  if (!state_.doitnow) {
    forms::showMessage(QStringLiteral("Sorry - You Now Have To Exit and ReLoad ") +
                           state_.systemname + QStringLiteral(" System"),
                       QStringLiteral("Quit"), forms::MessageIcon::None);
    forms::requestEnd();
    return;
  }
  // The mode is cleared before the window closes, so the shared flag does not stay set for later
  // users of the state. The click below goes back into doIt(), which sees the new caption and
  // closes with Accepted.
  state_.doitnow = false;
  doIt_->setText(QStringLiteral("Continue"));
  doIt_->setVisible(true);
  doIt_->click();
}

void MAKETABL(common::RunState& state, DataFolder& folder, TableCreationMode mode,
              QWidget* parent) {
  MakeTablesWindow window(state, folder, mode, parent);
  window.exec();
}

}  // namespace voltrell::store
