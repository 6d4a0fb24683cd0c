#pragma once
// The multi-line text input: the focus colour, overtype mode (Insert toggles it for every
// input), F8, optional upper-case forcing, and the code page of the memo its text goes to
// (typed or pasted text holding a character the page cannot hold is refused).

#include <QPlainTextEdit>

#include "forms/text_rules.h"

namespace voltrell::forms {

class EditBox : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit EditBox(const QString& objectName, const TextRules& rules = {},
                   QWidget* parent = nullptr);

  const TextRules& rules() const { return rules_; }
  void setRules(const TextRules& rules) { rules_ = rules; }
  // Types text at the cursor as the user would, following the typing mode and the rules.
  void typeText(const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  TextRules rules_;
};

}  // namespace voltrell::forms
