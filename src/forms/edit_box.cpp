/*
 * Routes typed keys and pasted text through one set of rules before they reach the document:
 * upper-casing first, then the check by acceptsText, then insertion. Overtype is a setting shared
 * by the inputs, so the box copies it into its own cursor mode when it is built, gains the focus
 * or handles a shared key.
 */
#include "forms/edit_box.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>
#include <algorithm>

#include "forms/focus_colour.h"
#include "forms/input_settings.h"
#include "forms/text_box.h"

namespace voltrell::forms {

EditBox::EditBox(const QString& objectName, const TextRules& rules, QWidget* parent)
    : QPlainTextEdit(parent), rules_(rules) {
  setObjectName(objectName);
  setOverwriteMode(inputSettings().overtype);
  useFocusColour(this);
}

void EditBox::typeText(const QString& text) {
  if (isReadOnly()) return;
  QString typed = rules_.upperCase ? toUpperInPage(text, rules_.codePage) : text;
  // Checks the text after upper-casing, in the form that would be stored; a refusal drops the
  // whole text, not single characters.
  if (!acceptsText(this, typed, rules_)) return;
  QTextCursor cursor = textCursor();
  if (inputSettings().overtype && !cursor.hasSelection()) {
    // Type over the characters of the current line only, as overtype does.
    QTextCursor end = cursor;
    end.movePosition(QTextCursor::EndOfBlock);
    // With two characters left on the line and three typed, over is 2: those two are replaced and
    // the third lengthens the line, leaving the line break alone.
    const int over = std::min(static_cast<int>(typed.size()), end.position() - cursor.position());
    cursor.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, over);
  }
  // Replaces whatever is selected, be it the user's selection or the characters marked for
  // overtyping.
  cursor.insertText(typed);
  setTextCursor(cursor);
}

void EditBox::keyPressEvent(QKeyEvent* event) {
  if (handleSharedKey(event, [this](const QString& text) { typeText(text); })) {
    // The shared key may have been the one that toggles overtype, so the cursor shape is brought
    // up to date.
    setOverwriteMode(inputSettings().overtype);
    event->accept();
    return;
  }
  const QString text = event->text();
  // Ctrl and Alt combinations, Enter and the arrows are not typed text and go to the base class.
  const bool typed = !text.isEmpty() && text.at(0).isPrint() &&
                     (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0;
  if (typed && !isReadOnly()) {
    typeText(text);
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void EditBox::focusInEvent(QFocusEvent* event) {
  // Overtype may have been switched in another input meanwhile.
  setOverwriteMode(inputSettings().overtype);
  QPlainTextEdit::focusInEvent(event);
}

bool EditBox::canInsertFromMimeData(const QMimeData* source) const {
  return source->hasText() && !isReadOnly();
}

void EditBox::insertFromMimeData(const QMimeData* source) {
  if (!source->hasText() || isReadOnly()) return;
  QString text = source->text();
  if (rules_.upperCase) text = toUpperInPage(text, rules_.codePage);
  if (!acceptsText(this, text, rules_)) return;
  // A paste inserts even in overtype mode, replacing only a selection.
  textCursor().insertText(text);
}

}  // namespace voltrell::forms
