/*
 * Builds the common dialog frame and routes its clicks, keys and closing. Buttons connected
 * through onClick() run their action in guardAs(), and Escape is turned into a click on a close
 * button, so both ways out run the same guarded code. Derived windows put their controls into the
 * body layout; showEvent() then finishes what depends on those controls and on the parent's
 * position.
 */
#include "forms/form_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include "forms/edit_menu.h"
#include "forms/end_of_program.h"
#include "forms/failure.h"
#include "forms/focus_colour.h"
#include "forms/picture_button.h"

namespace voltrell::forms {

FormWindow::FormWindow(const QString& objectName, const QString& caption, QWidget* parent)
    : QDialog(parent),
      editBar_(new QMenuBar(this)),
      statusLine_(new QLineEdit(this)),
      body_(new QVBoxLayout) {
  setObjectName(objectName);
  setWindowTitle(caption);
  setModal(true);
  // CustomizeWindowHint drops the default title-bar hints, so only the title asked for here
  // remains.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  statusLine_->setObjectName(QStringLiteral("Message"));
  statusLine_->setReadOnly(true);
  // Keeps the line out of the focus chain, so that Tab and the Enter handling below pass over it.
  statusLine_->setFocusPolicy(Qt::NoFocus);
  showReadOnlyLook(statusLine_);
  installEditMenu(editBar_);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(editBar_);
  layout->addWidget(statusLine_);
  layout->addLayout(body_, 1);
}

void FormWindow::setStatus(const QString& text) {
  statusLine_->setText(text);
  statusLine_->home(false);  // a text longer than the line shows its start
  // Paints now instead of at the next pass of the event loop, so the text appears even while the
  // caller keeps the thread busy.
  statusLine_->repaint();
}

QPushButton* FormWindow::addCloseButton(const QString& objectName, std::function<void()> onClose) {
  auto* button = new PictureButton(objectName, Picture::Close, this);
  // The order of adding is the order in which reject() looks for a button to press.
  closeButtons_.push_back(button);
  if (!onClose) onClose = [this] { closeWindow(); };
  onClick(button, std::move(onClose));
  return button;
}

void FormWindow::onClick(QAbstractButton* button, std::function<void()> action,
                         std::source_location where) {
  // The name is fixed when the button is connected, so both object names must be set before.
  // Window "Main" and button "Quit" give "Main.Quit.Click".
  const QString procedure =
      objectName() + QLatin1Char('.') + button->objectName() + QStringLiteral(".Click");
  connect(button, &QAbstractButton::clicked, this,
          [procedure, action = std::move(action), where] { guardAs(procedure, action, where); });
}

int FormWindow::exec() {
  // requestEnd() rejects only the dialogs visible at that moment; without this check a window
  // opened afterwards would start a new modal loop and hold up the end.
  if (endRequested()) return QDialog::Rejected;
  return QDialog::exec();
}

// Presses the first close button that is visible and enabled; with none, the window stays open.
// The base reject() is not called, so a button's own action decides whether the window closes.
// closeWindow() uses done() and therefore does not come back here.
void FormWindow::reject() {
  for (QAbstractButton* button : closeButtons_) {
    if (button->isVisible() && button->isEnabled()) {
      button->click();
      return;
    }
  }
}

void FormWindow::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && event->modifiers() == Qt::NoModifier) {
    QWidget* focus = focusWidget();
    if (auto* button = qobject_cast<QPushButton*>(focus)) {
      button->click();
    } else if (qobject_cast<QLineEdit*>(focus) != nullptr ||
               qobject_cast<QComboBox*>(focus) != nullptr ||
               qobject_cast<QCheckBox*>(focus) != nullptr ||
               qobject_cast<QRadioButton*>(focus) != nullptr) {
      focusNextChild();
    }
    // Accepted whatever has the focus, so that QDialog does not press a default button for this
    // key.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void FormWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  updateEditAccessKey(editBar_);
  // The focus mark is drawn from the start, not only once the user pressed Tab.
  setAttribute(Qt::WA_KeyboardFocusChange);
  // Done at show time because derived windows add their inputs after this constructor has run.
  for (QLineEdit* line : findChildren<QLineEdit*>()) showReadOnlyLook(line);
  for (QPlainTextEdit* text : findChildren<QPlainTextEdit*>()) showReadOnlyLook(text);
  const QWidget* over = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
  QRect area;
  if (over != nullptr && over->isVisible()) {
    area = over->frameGeometry();
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  }
  // Moves the top left corner so that the centres meet: an 800 by 600 area at (0, 0) has its
  // centre at (399, 299), a 400 by 200 dialog at (199, 99), so the dialog goes to (200, 200).
  if (area.isValid()) move(area.center() - rect().center());
}

void FormWindow::changeEvent(QEvent* event) {
  // Captions may change while the window is open (the main menu sets them on activation).
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) updateEditAccessKey(editBar_);
  QDialog::changeEvent(event);
}

void FormWindow::closeEvent(QCloseEvent* event) {
  // A window is left by its own buttons only.
  event->ignore();
}

}  // namespace voltrell::forms
