/*
 * Runs backup and restore behind one window class, which picks its captions and its action from
 * BackupUse. Both actions check the export folder first, do the slow part inside
 * forms::runLongWork and then save the folder in the settings, whether the work succeeded or not.
 * A backup is archived, copied to the export folder and only then dated; a restore needs an
 * existing archive and a Yes, and ends the program when it succeeds. Status lines from the work
 * come back through postStatus.
 */
#include "backup/windows/backup_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

#include "backup/backup_job.h"
#include "backup/backup_paths.h"
#include "backup/backup_record.h"
#include "backup/restore_job.h"
#include "backup/zip_location.h"
#include "common/clock.h"
#include "common/file_names.h"
#include "common/run_state.h"
#include "forms/end_of_program.h"
#include "forms/long_work.h"
#include "forms/services/choosers.h"
#include "forms/services/messages.h"
#include "forms/window_parts.h"
#include "store/data_folder.h"

namespace voltrell::backup {
namespace {

// One text serves as window title, heading and caption of the disc message, so the three agree.
QString title(BackupUse use) {
  return use == BackupUse::Backup ? QStringLiteral("Back-Up Data") : QStringLiteral("Restore Data");
}

// Why a restore failed, for the user, and that nothing changed.
QString restoreFailureText(const RestoreResult& result, const common::RunState& state) {
  QString why;
  switch (result.failure) {
    case RestoreFailure::UnpackFailed:
      why = QStringLiteral("The Back-Up File cannot be unpacked:");
      break;
    case RestoreFailure::NoDatabase:
      why = QStringLiteral("The Back-Up File holds no ") + state.systemname +
            QStringLiteral(" Database");
      break;
    case RestoreFailure::Damaged:
      why = QStringLiteral("The Back-Up File holds a damaged Database:");
      break;
    case RestoreFailure::SwapFailed:
      why = QStringLiteral("The restored Database cannot be put in place:");
      break;
    // Neither of these reaches this function: restore() deals with InUse by itself and calls here
    // only for a result that is not ok.
    case RestoreFailure::None:
    case RestoreFailure::InUse:
      break;
  }
  // NoDatabase comes with an empty detail, so its sentence is not followed by a second line.
  if (!result.detail.isEmpty()) why += state.crlf + result.detail;
  return why + state.crlf + state.crlf + QStringLiteral("Your Data is as it was.");
}

// Hands the job's status lines to the window. It leaves reached() at its empty default, so the
// finished steps themselves show nothing.
class WindowRestoreProgress final : public RestoreProgress {
 public:
  explicit WindowRestoreProgress(std::function<void(const QString&)> post)
      : post_(std::move(post)) {}
  void status(const QString& text) override { post_(text); }

 private:
  std::function<void(const QString&)> post_;
};

}  // namespace

// The state and the folder are held by reference and must outlive the window; the settings writer
// is the window's own copy.
BackupWindow::BackupWindow(BackupUse use, common::RunState& state, store::DataFolder& folder,
                           SettingsWriter saveSettings, QWidget* parent)
    : FormWindow(use == BackupUse::Backup ? QStringLiteral("BACKUP") : QStringLiteral("RESTORE"),
                 title(use), parent),
      use_(use),
      state_(state),
      folder_(folder),
      saveSettings_(std::move(saveSettings)) {
  QLabel* heading =
      forms::headingLabel(QStringLiteral("Heading"), title(use), {.scale = 1.3}, this);
  heading->setAlignment(Qt::AlignCenter);
  exportPath_ = forms::readOnlyValue(QStringLiteral("PathToExpt"), this);
  // Measured in letters of the current font and not in pixels: 44 of the wide letter W, so that a
  // long path stays readable when the font changes.
  exportPath_->setMinimumWidth(
      exportPath_->fontMetrics().horizontalAdvance(QString(44, QLatin1Char('W'))));
  QPushButton* chooser = forms::chooserButton(QStringLiteral("GetPathToExpt"), this);
  QLineEdit* project = forms::readOnlyValue(QStringLiteral("JobNo"), this);
  QLineEdit* dataPath = forms::readOnlyValue(QStringLiteral("PathToData"), this);
  auto* fields = new QGridLayout;
  fields->addWidget(
      forms::captionLabel(use == BackupUse::Backup ? QStringLiteral("Where to Back-Up to:")
                                                   : QStringLiteral("Where to Restore From:"),
                          exportPath_, this),
      0, 0);
  fields->addWidget(exportPath_, 0, 1);
  fields->addWidget(chooser, 0, 2);
  fields->addWidget(forms::captionLabel(QStringLiteral("Project Ref."), project, this), 1, 0);
  project->setFixedWidth(project->fontMetrics().horizontalAdvance(QString(14, QLatin1Char('W'))));
  fields->addWidget(project, 1, 1, Qt::AlignLeft);
  fields->addWidget(forms::captionLabel(QStringLiteral("Path To Data"), dataPath, this), 2, 0);
  fields->addWidget(dataPath, 2, 1);
  fields->setColumnStretch(1, 1);

  QPushButton* action = forms::namedButton(
      use == BackupUse::Backup ? QStringLiteral("BackUpData") : QStringLiteral("RestoreData"),
      use == BackupUse::Backup ? QStringLiteral("&Back-Up Data") : QStringLiteral("&Restore Data"),
      this);
  QPushButton* close = addCloseButton(QStringLiteral("Quit"));
  action->setMinimumHeight(close->sizeHint().height());
  action->setMinimumWidth(action->sizeHint().width() + 24);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(action);
  buttons->addWidget(close);

  body()->addWidget(heading);
  body()->addLayout(fields);
  body()->addStretch(1);
  body()->addLayout(buttons);
  onClick(chooser, [this] { chooseFolder(); });
  onClick(action, [this] { use_ == BackupUse::Backup ? backUp() : restore(); });

  // The fields are filled once. Afterwards only the export path changes, through the chooser, and
  // it reaches the run state only when keepExportFolder is called.
  exportPath_->setText(state.export_path);
  project->setText(state.project);
  dataPath->setText(folder.path());
  action->setFocus();
}

// The work reports from inside runLongWork, so the text is posted to the window instead of being
// set directly. The lambda holds its own copy of the text, since the caller's may be gone when it
// runs.
void BackupWindow::postStatus(const QString& text) {
  forms::postToWindow(this, [this, text] { setStatus(text); });
}

void BackupWindow::chooseFolder() {
  const std::optional<QString> chosen =
      forms::choosers().chooseFolder({QStringLiteral("Path To Export"), exportPath_->text()});
  // Without a choice the field is emptied and does not keep the former path. checkExportFolder
  // then answers DatabaseInExport until a folder is chosen.
  exportPath_->setText(chosen.value_or(QString()));
}

// An empty result means that the user has already been told why, so callers just return. A folder
// that is returned ends in its separator, which lets callers append the archive's name directly.
std::optional<QString> BackupWindow::checkedExportFolder() {
  const QString exportFolder = closedFolder(exportPath_->text());
  switch (checkExportFolder(state_, exportFolder, folder_.path())) {
    case ExportCheck::SameAsData:
      forms::showMessage(QStringLiteral("Current and Back-Up Paths are the same!"),
                         QStringLiteral("Error"));
      return std::nullopt;
    // A blank path ends up here too, since it stands for the current folder.
    case ExportCheck::DatabaseInExport:
      forms::showMessage(state_.systemname + QStringLiteral(" Database Exists in Back-Up Path"),
                         QStringLiteral("Error"));
      return std::nullopt;
    case ExportCheck::Usable:
      break;
  }
  return exportFolder;
}

// Called once the work has been tried, successful or not. A folder that fails the check, a missing
// archive or a refused restore leaves the saved path alone.
void BackupWindow::keepExportFolder(const QString& exportFolder) {
  state_.export_path = exportFolder;
  saveSettings_(state_);
}

void BackupWindow::backUp() {
  const std::optional<QString> exportFolder = checkedExportFolder();
  if (!exportFolder) return;
  // The tables this program holds are closed before the work goes through the data folder; the
  // parameter table is asked for again only when the date is recorded.
  folder_.closeTables();
  // One object spans both steps: copyTo is given only the target and relies on the archive that
  // makeArchive built before it.
  BackupWork work(state_.tempdir);
  StepResult made;
  forms::runLongWork([&] {
    made = work.makeArchive(folder_.path(), zipProgram(state_), archiveName(state_),
                            [this](const QString& text) { postStatus(text); });
  });
  StepResult copied;
  // The disc is asked for only once an archive exists, and the copy starts after the message is
  // answered, so the drive can be made ready in between.
  if (made.ok()) {
    forms::showMessage(QStringLiteral("*** Insert Removable Disc In Selected Drive ***"),
                       title(use_));
    setStatus(QStringLiteral("Copying ") + archiveName(state_));
    forms::runLongWork([&] { copied = work.copyTo(*exportFolder); });
  }
  keepExportFolder(*exportFolder);
  // When makeArchive fails, copyTo never runs and copied says nothing about the failure, so the
  // result of the step that went wrong is picked.
  const StepResult& failed = made.ok() ? copied : made;
  // A copy that reports success must also have left its file: for folder "E:/" and archive
  // "J12(ABC).ZIP" that is "E:/J12(ABC).ZIP". If it is missing, the backup counts as unsuccessful.
  if (failed.ok() && common::MYFILE(*exportFolder + archiveName(state_))) {
    setStatus(QStringLiteral("Back-Up Completed"));
    // The run state's date takes precedence; the clock is asked only when that date is empty.
    const engine::Date today = state_.date.isEmpty() ? common::clock().today() : state_.date;
    // Recorded only after the archive is in place, so a failed backup leaves the earlier date
    // standing. The archive was made before this, so the copy inside it still holds the earlier
    // date.
    recordBackupDate(folder_.parameterTable(), today);
    folder_.closeTables();
    return;
  }
  setStatus(QStringLiteral("Back-Up Unsuccessful"));
  if (failed.failure == StepFailure::InUse) {
    forms::showMessage(QStringLiteral("Cannot Back-Up - the Project is in use by another User"),
                       QStringLiteral("Problem"));
  } else {
    forms::showMessage(failed.detail, QStringLiteral("Back-Up Unsuccessful"));
  }
}

void BackupWindow::restore() {
  const std::optional<QString> exportFolder = checkedExportFolder();
  if (!exportFolder) return;
  // The archive is looked for under the name the current project and system give it, so a backup
  // of another project in the same folder is not picked up.
  const QString archive = common::pathInFolder(*exportFolder, archiveName(state_));
  if (!common::MYFILE(archive)) {
    forms::showMessage(state_.systemname + QStringLiteral(" Can't find the Back-Up File ") +
                           state_.crlf + QLatin1Char('[') + *exportFolder + archiveName(state_) +
                           QLatin1Char(']'),
                       QStringLiteral("Error"));
    return;
  }
  // Asked only when the archive exists. Any answer but Yes returns before the data folder or the
  // settings are touched.
  if (forms::showMessage(QStringLiteral("Restore Data from Back-up"),
                         QStringLiteral("Are You Sure"), forms::MessageIcon::Exclamation,
                         forms::MessageButtons::YesNo) != forms::MessageAnswer::Yes) {
    return;
  }
  // Filled by reference inside the work and read only after runLongWork has returned, as is the
  // progress object it uses.
  RestoreResult result;
  WindowRestoreProgress progress([this](const QString& text) { postStatus(text); });
  forms::runLongWork(
      [&] { result = restoreDatabase(folder_, zipProgram(state_), archive, progress); });
  keepExportFolder(*exportFolder);
  if (result.failure == RestoreFailure::InUse) {
    setStatus(QStringLiteral("Restore Unsuccessful"));
    forms::showMessage(QStringLiteral("Cannot Restore - the Project is in use by another User"),
                       QStringLiteral("Problem"));
    return;
  }
  // The window stays open after a failure, so another folder can be chosen and the restore tried
  // again.
  if (!result.ok()) {
    setStatus(QStringLiteral("Restore Unsuccessful"));
    forms::showMessage(restoreFailureText(result, state_), QStringLiteral("Restore Unsuccessful"));
    return;
  }
  setStatus(QStringLiteral("Restore Completed"));
  // The folder now holds another database than the one the program started with. Its tables are
  // closed and the program is ended, so that it does not go on with values read from the old one.
  folder_.closeTables();
  forms::showMessage(QStringLiteral("Sorry - You Now Have To Exit and ReLoad ") +
                         state_.systemname + QStringLiteral(" System"),
                     QStringLiteral("Quit"), forms::MessageIcon::None);
  forms::requestEnd();
  closeWindow();
}

void BACKUP(common::RunState& state, store::DataFolder& folder, const SettingsWriter& saveSettings,
            QWidget* parent) {
  // The window lives on the stack and exec() returns only when it closes, so the references it
  // keeps stay valid throughout.
  BackupWindow window(BackupUse::Backup, state, folder, saveSettings, parent);
  window.exec();
}

void RESTORE(common::RunState& state, store::DataFolder& folder, const SettingsWriter& saveSettings,
             QWidget* parent) {
  BackupWindow window(BackupUse::Restore, state, folder, saveSettings, parent);
  window.exec();
}

}  // namespace voltrell::backup
