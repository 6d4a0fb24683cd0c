/*
 * Builds the Edit menu and carries out its entries on the text box that has the focus. An entry
 * passes its action to applyEditAction, which finds out the kind of widget and calls the matching
 * apply overload; with the focus on another kind of widget nothing happens. The focus is looked up
 * when the entry is triggered, so one menu serves whichever box is in use.
 */
#include "shell/edit_menu.h"

#include <QApplication>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>

namespace voltrell::shell {
namespace {

struct Item {
  EditAction action;
  const char* caption;
  QKeySequence shortcut;
  const char* help;
};

void apply(EditAction action, QLineEdit* box) {
  switch (action) {
    case EditAction::Cut: box->cut(); break;
    case EditAction::Copy: box->copy(); break;
    case EditAction::Paste: box->paste(); break;
    // Without a selection del() would remove the character after the cursor; applyEditAction keeps
    // that case away.
    case EditAction::Clear: box->del(); break;
    case EditAction::SelectAll: box->selectAll(); break;
  }
}

void apply(EditAction action, QPlainTextEdit* box) {
  switch (action) {
    case EditAction::Cut: box->cut(); break;
    case EditAction::Copy: box->copy(); break;
    case EditAction::Paste: box->paste(); break;
    case EditAction::Clear:
      // Edits through a text cursor ignore the box's read-only state, so it is tested here.
      if (!box->isReadOnly()) box->textCursor().removeSelectedText();
      break;
    case EditAction::SelectAll: box->selectAll(); break;
  }
}

}  // namespace

void applyEditAction(EditAction action, QWidget* focus) {
  // An editable combo box is handled through its inner line edit; one without it matches neither
  // cast below, and neither does a null focus.
  if (auto* combo = qobject_cast<QComboBox*>(focus); combo != nullptr && combo->lineEdit() != nullptr) {
    focus = combo->lineEdit();
  }
  if (auto* line = qobject_cast<QLineEdit*>(focus)) {
    // Clear on a box without a selection removes nothing, as Cut would.
    if (action != EditAction::Clear || line->hasSelectedText()) apply(action, line);
  } else if (auto* text = qobject_cast<QPlainTextEdit*>(focus)) {
    apply(action, text);
  }
}

void installEditMenu(QMenuBar* bar) {
  // Emptying the bar first lets a repeated call rebuild the menu instead of adding a second one.
  bar->clear();
  // Keeps the bar inside the window on platforms with a global menu bar, such as macOS.
  bar->setNativeMenuBar(false);
  bar->show();
  QMenu* pad = bar->addMenu(QStringLiteral("&Edit"));
  pad->setObjectName(QStringLiteral("Edit"));
  pad->menuAction()->setStatusTip(QStringLiteral("Edits text or current selection"));
  const Item items[] = {
      {EditAction::Cut, "Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X), "Removes the selection and places it onto the Clipboard"},
      {EditAction::Copy, "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C), "Copies the selection onto the Clipboard"},
      {EditAction::Paste, "&Paste", QKeySequence(Qt::CTRL | Qt::Key_V), "Pastes the contents of the Clipboard"},
      {EditAction::Clear, "Cle&ar", QKeySequence(), "Removes the selection and does not place it onto the Clipboard"},
      {EditAction::SelectAll, "Se&lect All", QKeySequence(Qt::CTRL | Qt::Key_A), "Selects all text or items in the current window"},
  };
  for (const Item& item : items) {
    if (item.action == EditAction::SelectAll) pad->addSeparator();
    QAction* entry = pad->addAction(QString::fromLatin1(item.caption));
    entry->setShortcut(item.shortcut);
    entry->setStatusTip(QString::fromLatin1(item.help));
    // Copied by value because the items array is gone by the time the entry is triggered.
    const EditAction action = item.action;
    QObject::connect(entry, &QAction::triggered, entry,
                     [action] { applyEditAction(action, QApplication::focusWidget()); });
  }
}

}  // namespace voltrell::shell
