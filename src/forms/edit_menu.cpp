#include "forms/edit_menu.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShortcutEvent>
#include <QTabBar>
#include <memory>

namespace voltrell::forms {
namespace {

struct Item {
  EditAction action;
  const char* caption;
  QKeySequence shortcut;
  const char* help;
};

// Clear removes the selection only: a box without one keeps its text, as Cut would.
void clearSelection(QLineEdit* box) {
  if (box->hasSelectedText()) box->del();
}
void clearSelection(QPlainTextEdit* box) {
  if (!box->isReadOnly()) box->textCursor().removeSelectedText();
}

template <typename Box>
void apply(EditAction action, Box* box) {
  switch (action) {
    case EditAction::Cut:
      box->cut();
      break;
    case EditAction::Copy:
      box->copy();
      break;
    case EditAction::Paste:
      box->paste();
      break;
    case EditAction::Clear:
      clearSelection(box);
      break;
    case EditAction::SelectAll:
      box->selectAll();
      break;
  }
}

const QString kPadCaption = QStringLiteral("&Edit");

// The input an item acts on: the focused widget, or the last one focused when the pad opened
// if the bar holds the focus (Escape from the pad leaves it on the bar).
QWidget* editTarget(QWidget* focusedWhenShown) {
  QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr || qobject_cast<QMenuBar*>(focus) != nullptr ||
      qobject_cast<QMenu*>(focus) != nullptr) {
    return focusedWhenShown;
  }
  return focus;
}

// Opens the pad on its access key without the bar taking the focus first (as the bar does by
// itself), so that the focused input keeps its selection for the item chosen.
class PadAccessKey final : public QObject {
 public:
  PadAccessKey(QMenuBar* bar, QMenu* pad) : QObject(bar), bar_(bar), pad_(pad) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != bar_ || event->type() != QEvent::Shortcut) return false;
    if (static_cast<QShortcutEvent*>(event)->isAmbiguous()) return false;
    bar_->setActiveAction(pad_->menuAction());
    return true;
  }

 private:
  QMenuBar* bar_;
  QMenu* pad_;
};

bool hasAccessKey(const QString& caption, const QKeySequence& key) {
  return !caption.isEmpty() && QKeySequence::mnemonic(caption) == key;
}

// Whether a control of `window` answers `key` as its access key.
bool windowHasAccessKey(const QWidget* window, const QKeySequence& key) {
  for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    if (button->shortcut() == key) return true;
  }
  for (const QLabel* label : window->findChildren<QLabel*>()) {
    if (label->buddy() != nullptr && hasAccessKey(label->text(), key)) return true;
  }
  for (const QGroupBox* box : window->findChildren<QGroupBox*>()) {
    if (hasAccessKey(box->title(), key)) return true;
  }
  for (const QTabBar* tabs : window->findChildren<QTabBar*>()) {
    for (int i = 0; i < tabs->count(); ++i) {
      if (hasAccessKey(tabs->tabText(i), key)) return true;
    }
  }
  return false;
}

}  // namespace

void applyEditAction(EditAction action, QWidget* focus) {
  if (auto* combo = qobject_cast<QComboBox*>(focus);
      combo != nullptr && combo->lineEdit() != nullptr) {
    focus = combo->lineEdit();
  }
  if (auto* line = qobject_cast<QLineEdit*>(focus)) {
    // A line's own cut, paste and delete change even a read-only line: it is only copied from.
    const bool changes =
        action == EditAction::Cut || action == EditAction::Paste || action == EditAction::Clear;
    if (changes && line->isReadOnly()) return;
    apply(action, line);
  } else if (auto* text = qobject_cast<QPlainTextEdit*>(focus)) {
    apply(action, text);
  }
}

void installEditMenu(QMenuBar* bar) {
  bar->clear();
  bar->setNativeMenuBar(false);
  bar->show();
  QMenu* pad = bar->addMenu(kPadCaption);
  pad->setObjectName(QStringLiteral("Edit"));
  pad->menuAction()->setStatusTip(QStringLiteral("Edits text or current selection"));
  bar->installEventFilter(new PadAccessKey(bar, pad));
  const Item items[] = {
      {EditAction::Cut, "Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X),
       "Removes the selection and places it onto the Clipboard"},
      {EditAction::Copy, "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C),
       "Copies the selection onto the Clipboard"},
      {EditAction::Paste, "&Paste", QKeySequence(Qt::CTRL | Qt::Key_V),
       "Pastes the contents of the Clipboard"},
      {EditAction::Clear, "Cle&ar", QKeySequence(),
       "Removes the selection and does not place it onto the Clipboard"},
      {EditAction::SelectAll, "Se&lect All", QKeySequence(Qt::CTRL | Qt::Key_A),
       "Selects all text or items in the current window"},
  };
  auto focusedWhenShown = std::make_shared<QPointer<QWidget>>();
  QObject::connect(pad, &QMenu::aboutToShow, pad, [focusedWhenShown] {
    QWidget* focus = QApplication::focusWidget();
    if (qobject_cast<QMenuBar*>(focus) == nullptr) *focusedWhenShown = focus;
  });
  for (const Item& item : items) {
    if (item.action == EditAction::SelectAll) pad->addSeparator();
    QAction* entry = pad->addAction(QString::fromLatin1(item.caption));
    entry->setShortcut(item.shortcut);
    entry->setStatusTip(QString::fromLatin1(item.help));
    const EditAction action = item.action;
    QObject::connect(entry, &QAction::triggered, entry, [action, focusedWhenShown] {
      applyEditAction(action, editTarget(*focusedWhenShown));
    });
  }
}

void updateEditAccessKey(QMenuBar* bar) {
  const QKeySequence altE(Qt::ALT | Qt::Key_E);
  const bool taken = windowHasAccessKey(bar->window(), altE);
  for (QAction* pad : bar->actions()) {
    if (pad->menu() == nullptr || pad->menu()->objectName() != QStringLiteral("Edit")) continue;
    const QString caption = taken ? QString(kPadCaption).remove(QLatin1Char('&')) : kPadCaption;
    if (pad->text() != caption) pad->setText(caption);
  }
}

}  // namespace voltrell::forms
