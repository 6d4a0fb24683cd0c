/*
 * Opens Qt's file and folder dialogs and turns their answers into native paths, or into nothing on
 * cancel. choosers() asks the registry on each call, so an implementation installed for a scope is
 * used at once; otherwise platform() supplies the one built on first use.
 */
#include "forms/services/choosers.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

#include "forms/service_registry.h"

namespace voltrell::forms {
namespace {

// "BMP" becomes "*.BMP *.bmp", so that names match without regard to case.
QString nameFilter(const QStringList& extensions) {
  QStringList patterns;
  for (const QString& extension : extensions) {
    patterns << QStringLiteral("*.") + extension.toUpper()
             << QStringLiteral("*.") + extension.toLower();
  }
  // EXE and BAT give "*.EXE *.exe *.BAT *.bat", which Qt splits at the spaces into the patterns of
  // one filter.
  return patterns.join(QLatin1Char(' '));
}

std::optional<QString> runFileDialog(const FileRequest& request) {
  QFileDialog dialog(QApplication::activeWindow(), request.title, request.startFolder);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (!request.extensions.isEmpty()) dialog.setNameFilter(nameFilter(request.extensions));
  if (!request.confirmCaption.isEmpty()) {
    dialog.setLabelText(QFileDialog::Accept, request.confirmCaption);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

class QtChoosers final : public ChooserService {
 public:
  std::optional<QString> chooseFile(const FileRequest& request) override {
    return runFileDialog(request);
  }
  std::optional<QString> choosePicture(const FileRequest& request) override {
    return runFileDialog(request);
  }
  std::optional<QString> chooseFolder(const FolderRequest& request) override {
    const QString folder = QFileDialog::getExistingDirectory(QApplication::activeWindow(),
                                                             request.title, request.startFolder);
    if (folder.isEmpty()) return std::nullopt;
    QString path = QDir::toNativeSeparators(folder);
    if (!path.endsWith(QDir::separator())) path += QDir::separator();
    return path;
  }
};

}  // namespace

ChooserService& ChooserService::platform() {
  static QtChoosers choosers;
  return choosers;
}

ChooserService& choosers() { return service<ChooserService>(); }

}  // namespace voltrell::forms
