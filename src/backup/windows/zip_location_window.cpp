/*
 * Builds a form whose two read-only fields hold a draft of the zip program's location. The
 * constructor fills them from the run-wide state, choose() replaces both together once a file has
 * passed its check, and save() copies them back into the state and hands that state to the
 * settings writer. Until save() runs the state is untouched, so leaving the window another way
 * drops the draft. The state is held by reference and must outlive the window.
 */
#include "backup/windows/zip_location_window.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "backup/zip_location.h"
#include "common/path_helpers.h"
#include "common/run_state.h"
#include "forms/services/choosers.h"
#include "forms/window_parts.h"

namespace voltrell::backup {
namespace {

// Word wrap keeps the long sentences from setting the window's width; line breaks inside the text
// still apply.
QLabel* explanation(const QString& name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  return label;
}

}  // namespace

ZipLocationWindow::ZipLocationWindow(common::RunState& state, SettingsWriter saveSettings,
                                     QWidget* parent)
    : FormWindow(QStringLiteral("ZIPLOC"), QStringLiteral("Location of ZAPZIP Program"), parent),
      state_(state),
      saveSettings_(std::move(saveSettings)) {
  QLabel* heading =
      forms::headingLabel(QStringLiteral("Heading"), QStringLiteral("Location of ZAPZIP Program"),
                          {.scale = 1.3}, this);
  heading->setAlignment(Qt::AlignCenter);
  zipPath_ = forms::readOnlyValue(QStringLiteral("ZipPath"), this);
  zipExe_ = forms::readOnlyValue(QStringLiteral("ZipEXE"), this);
  // Room for 48 wide capitals keeps a long folder readable. This is only a minimum, as the field's
  // column takes the stretch when the window grows.
  zipPath_->setMinimumWidth(
      zipPath_->fontMetrics().horizontalAdvance(QString(48, QLatin1Char('W'))));
  QPushButton* chooser = forms::chooserButton(QStringLiteral("GetImageFile"), this);
  auto* fields = new QGridLayout;
  fields->addWidget(forms::captionLabel(QStringLiteral("Location of Executable"), zipPath_, this),
                    0, 0);
  fields->addWidget(zipPath_, 0, 1);
  fields->addWidget(chooser, 0, 2);
  fields->addWidget(forms::captionLabel(QStringLiteral("File Name"), zipExe_, this), 1, 0);
  fields->addWidget(zipExe_, 1, 1);
  fields->setColumnStretch(1, 1);

  const QString crlf = state.crlf;
  QLabel* explain1 = explanation(
      QStringLiteral("Explain1"),
      state.systemname + QStringLiteral(" Needs to know where the ZAPZIP program is located "
                                        "before documents CAN BE ISSUED ELECTRONICALLY."),
      this);
  QLabel* explain2 = explanation(
      QStringLiteral("explain2"),
      QStringLiteral("The program must be compatible with ZAPZIP version 2.31 calling "
                     "conventions") +
          crlf +
          QStringLiteral("IF NOT AVAILABLE - TRY USING A BATCH FILE TO 'CONVERT'. IF AN "
                         "ALTERNATIVE PROGRAM IS USED CARE SHOULD BE TAKEN TO SELECT ONE THAT "
                         "CAN:"),
      this);
  QLabel* explain3 =
      explanation(QStringLiteral("Explain3"),
                  QStringLiteral("1) Store long filenames.") + crlf + QStringLiteral("and") + crlf +
                      QStringLiteral("2) Allow use of a specified file list."),
                  this);
  explain1->setStyleSheet(QStringLiteral("font-weight: bold"));

  QPushButton* saveButton =
      forms::namedButton(QStringLiteral("Save"), QStringLiteral("&Save"), this);
  QPushButton* close = addCloseButton(QStringLiteral("Quit"));
  saveButton->setMinimumHeight(close->sizeHint().height());
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(saveButton);
  buttons->addWidget(close);

  body()->addWidget(heading);
  body()->addLayout(fields);
  body()->addSpacing(8);
  body()->addWidget(explain1);
  body()->addWidget(explain2);
  body()->addWidget(explain3);
  body()->addStretch(1);
  body()->addLayout(buttons);
  onClick(chooser, [this] { choose(); });
  onClick(saveButton, [this] { save(); });

  setStatus({});
  zipPath_->setText(state.zippath);
  zipExe_->setText(state.zipexe);
}

void ZipLocationWindow::choose() {
  const QString shown = zipPath_->text();
  // The empty test comes first, so the drive is looked up only for a path that is there. When the
  // drive is not ready, the chooser gets an empty start instead of that path.
  const bool startThere = !shown.isEmpty() && common::isDriveReady(common::MYVOLNAME(shown));
  const std::optional<QString> chosen = forms::choosers().chooseFile(
      {QStringLiteral("Directory"), startThere ? shown : QString(), {}, QStringLiteral("Select")});
  // A cancelled chooser leaves the fields and the status line as they were.
  if (!chosen) return;
  // Any program will do in place of the zip program, provided it can be run.
  if (!QFileInfo(*chosen).isExecutable()) {
    // Returning here keeps the previous path and name in the fields, so a refused file never
    // reaches save().
    setStatus(*chosen + QStringLiteral(" cannot be run; choose a program"));
    return;
  }
  // Both fields are filled from one split, so path and name describe the same file.
  const ZipProgramFile file = splitProgramFile(*chosen);
  zipPath_->setText(file.path);
  zipExe_->setText(file.exe);
  // Removes the message left by an earlier refused choice.
  setStatus({});
}

void ZipLocationWindow::save() {
  // The state is updated before the writer is called, because the writer takes its values from it;
  // the other order would store the old location.
  state_.zippath = zipPath_->text();
  state_.zipexe = zipExe_->text();
  saveSettings_(state_);
  closeWindow(QDialog::Accepted);
}

void ZIPLOC(common::RunState& state, const SettingsWriter& saveSettings, QWidget* parent) {
  // exec() returns once the window has closed. Its result is not needed, since a saved choice is
  // already in the state.
  ZipLocationWindow window(state, saveSettings, parent);
  window.exec();
}

}  // namespace voltrell::backup
