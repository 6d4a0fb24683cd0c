/*
 * Runs a line input whose keystrokes pass through a chain: shared keys first, then overtyping,
 * then the ordinary QLineEdit handling. The constructor installs a validator owned by the box, and
 * setOptions keeps it in step with the stored options. The typing mode lives in the global input
 * settings, so toggling it in one box changes all of them.
 */
#include "forms/text_box.h"

#include <QKeyEvent>
#include <algorithm>

#include "forms/focus_colour.h"
#include "forms/input_settings.h"

namespace voltrell::forms {
namespace {

TextRules rulesOf(const BoxOptions& options) {
  return TextRules{options.upperCase, options.digitsOnly, options.codePage};
}

bool isTypedText(const QKeyEvent* event) {
  const QString text = event->text();
  return !text.isEmpty() && text.at(0).isPrint() &&
         (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
}

}  // namespace

bool handleSharedKey(const QKeyEvent* event, const std::function<void(const QString&)>& type) {
  // Insert with Ctrl or Shift is left alone, so the usual clipboard shortcuts still reach the
  // input.
  if (event->modifiers() != Qt::NoModifier && event->modifiers() != Qt::KeypadModifier)
    return false;
  if (event->key() == Qt::Key_Insert) {
    inputSettings().overtype = !inputSettings().overtype;
    return true;
  }
  if (event->key() == Qt::Key_F8) {
    type(inputSettings().startupDateText);
    return true;
  }
  return false;
}

TextBox::TextBox(const QString& objectName, const BoxOptions& options, QWidget* parent)
    : QLineEdit(parent), validator_(new TextRulesValidator(rulesOf(options), this)) {
  setObjectName(objectName);
  setValidator(validator_);
  setOptions(options);
  useFocusColour(this);
}

void TextBox::setOptions(const BoxOptions& options) {
  options_ = options;
  validator_->setRules(rulesOf(options));
  // 32767 is QLineEdit's own default, so a length of 0 also lifts an earlier limit.
  setMaxLength(options.maxLength > 0 ? options.maxLength : 32767);
}

void TextBox::typeText(const QString& text) {
  const int start = cursorPosition();
  if (inputSettings().overtype && !hasSelectedText() && inputMask().isEmpty()) {
    // Selecting the characters to be replaced makes insert() swap them in one edit. With "ABC",
    // the cursor at 1 and "XYZ" typed, min(3, 2) selects "BC" and the result is "AXYZ"; at the end
    // nothing is selected and the text is appended.
    const int over =
        std::min(static_cast<int>(text.size()), static_cast<int>(this->text().size()) - start);
    if (over > 0) setSelection(start, over);
  }
  const QString before = this->text();
  insert(text);
  // Typing a character over an identical one also leaves the text equal, but clears the selection,
  // so the cursor still advances.
  if (this->text() == before && hasSelectedText()) setCursorPosition(start);  // refused
}

void TextBox::keyPressEvent(QKeyEvent* event) {
  // Once a key is pressed, a later click places the cursor instead of selecting everything again.
  justEntered_ = false;
  if (handleSharedKey(event, [this](const QString& text) { typeText(text); })) {
    event->accept();
    return;
  }
  if (inputSettings().overtype && isTypedText(event) && !hasSelectedText()) {
    typeText(event->text());
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void TextBox::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  if (options_.selectOnEntry) {
    selectAll();
    justEntered_ = true;
  }
}

void TextBox::mousePressEvent(QMouseEvent* event) {
  QLineEdit::mousePressEvent(event);
  // A click that brought the focus would otherwise undo the selection made on entry.
  if (justEntered_) selectAll();
  justEntered_ = false;
}

}  // namespace voltrell::forms
