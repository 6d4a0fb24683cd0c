/*
 * Keeps one process-wide flag and, when it is set, rejects the visible dialogs.
 */
#include "forms/end_of_program.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

namespace voltrell::forms {
namespace {
bool& flag() {
  static bool ended = false;
  return ended;
}
}  // namespace

void requestEnd() {
  // Set before the dialogs close, so that code resumed by a returning exec() already sees it.
  flag() = true;
  if (QApplication::instance() == nullptr) return;
  const auto windows = QApplication::topLevelWidgets();
  for (QWidget* window : windows) {
    if (auto* dialog = qobject_cast<QDialog*>(window); dialog != nullptr && dialog->isVisible()) {
      dialog->done(QDialog::Rejected);
    }
  }
}

bool endRequested() { return flag(); }

void clearEndRequest() { flag() = false; }

}  // namespace voltrell::forms
