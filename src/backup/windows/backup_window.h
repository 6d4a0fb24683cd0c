#pragma once
// BACKUP ("Back-Up Data") and RESTORE ("Restore Data"), one window in two uses: the export
// folder (from export_path, changed only with the folder chooser), the project number and
// the data folder, and the action button. A backup leaves the window open; a restore that
// succeeds ends the program with the request to restart.

#include <QString>

#include "backup/windows/zip_location_window.h"
#include "forms/form_window.h"
#include "forms/window_entry.h"

class QLineEdit;

namespace voltrell::backup {

enum class BackupUse { Backup, Restore };

class BackupWindow : public forms::FormWindow {
  Q_OBJECT
 public:
  BackupWindow(BackupUse use, common::RunState& state, store::DataFolder& folder,
               SettingsWriter saveSettings, QWidget* parent);

 private:
  void chooseFolder();
  // The export folder shown, closed with a separator, when the shared checks pass.
  std::optional<QString> checkedExportFolder();
  void backUp();
  void restore();
  void keepExportFolder(const QString& exportFolder);
  void postStatus(const QString& text);

  BackupUse use_;
  common::RunState& state_;
  store::DataFolder& folder_;
  SettingsWriter saveSettings_;
  QLineEdit* exportPath_;
};

void BACKUP(common::RunState& state, store::DataFolder& folder, const SettingsWriter& saveSettings,
            QWidget* parent);
void RESTORE(common::RunState& state, store::DataFolder& folder, const SettingsWriter& saveSettings,
             QWidget* parent);

}  // namespace voltrell::backup
