#pragma once
// The one-line text input of every window. It takes the focus colour, types over the text in
// overtype mode (Insert toggles the mode for every input), types the start-up date on F8, and
// applies its options: upper-case forcing, digits only, maximum length, whole content
// selected on entry, and the code page of the table its text is stored in.

#include <QLineEdit>
#include <functional>

#include "forms/text_rules.h"

namespace voltrell::forms {

struct BoxOptions {
  bool upperCase = false;
  bool digitsOnly = false;
  bool selectOnEntry = false;
  int maxLength = 0;  // 0: no limit
  engine::CodePage codePage = engine::CodePage::Windows1252;
};

class TextBox : public QLineEdit {
  Q_OBJECT
 public:
  explicit TextBox(const QString& objectName, const BoxOptions& options = {},
                   QWidget* parent = nullptr);

  const BoxOptions& options() const { return options_; }
  void setOptions(const BoxOptions& options);
  // Types text at the cursor as the user would, following the typing mode and the rules.
  void typeText(const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  BoxOptions options_;
  TextRulesValidator* validator_;
  bool justEntered_ = false;
};

// Handles the keys every input shares: Insert toggles the typing mode of all inputs; F8 types
// the start-up date through type. Returns whether the key was one of them.
bool handleSharedKey(const QKeyEvent* event, const std::function<void(const QString&)>& type);

}  // namespace voltrell::forms
