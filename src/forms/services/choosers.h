#pragma once
// File, folder and picture choosers. Production uses QFileDialog; tests install
// ScriptedChoosers. Each returns the chosen path, or nothing when the user cancelled.

#include <QString>
#include <QStringList>
#include <optional>

namespace voltrell::forms {

struct FileRequest {
  QString title;
  QString startFolder;     // empty: the chooser's own choice
  QStringList extensions;  // e.g. {"EXE", "BAT"}; empty: every file
  QString confirmCaption;  // caption of the confirm button; empty: the chooser's own
  friend bool operator==(const FileRequest&, const FileRequest&) = default;
};

struct FolderRequest {
  QString title;
  QString startFolder;
  friend bool operator==(const FolderRequest&, const FolderRequest&) = default;
};

class ChooserService {
 public:
  virtual ~ChooserService() = default;
  virtual std::optional<QString> chooseFile(const FileRequest& request) = 0;
  virtual std::optional<QString> choosePicture(const FileRequest& request) = 0;
  // A chosen folder ends with the platform's separator.
  virtual std::optional<QString> chooseFolder(const FolderRequest& request) = 0;
  static ChooserService& platform();
};

ChooserService& choosers();

}  // namespace voltrell::forms
