#pragma once
// The rules a typed or pasted text must follow: upper-case forcing, digits only, and the
// code page of the table the text goes to (a character the page cannot hold is refused,
// with a short notice in the window's status line, never stored as "?").

#include <QString>
#include <QStringView>
#include <QValidator>
#include <optional>

#include "engine/codepage.h"

class QWidget;

namespace voltrell::forms {

struct TextRules {
  bool upperCase = false;
  bool digitsOnly = false;  // digits and blanks
  engine::CodePage codePage = engine::CodePage::Windows1252;
};

// The first character of text that page cannot hold, or nothing.
std::optional<QString> firstUnstorable(QStringView text, engine::CodePage page);
// Upper case, except where the upper-case form would not fit the page ("µ" stays "µ").
QString toUpperInPage(QStringView text, engine::CodePage page);
// Checks text against the rules; on a refused character shows the notice for box.
bool acceptsText(QWidget* box, QStringView text, const TextRules& rules);

// Shows a short notice in the status line of widget's window, or as a tool tip at widget
// when the window has no status line.
void showInputNotice(QWidget* widget, const QString& notice);

// A validator that applies the rules to every edit of a line input (typing and pasting).
class TextRulesValidator final : public QValidator {
 public:
  TextRulesValidator(const TextRules& rules, QWidget* box);
  State validate(QString& input, int& pos) const override;
  const TextRules& rules() const { return rules_; }
  void setRules(const TextRules& rules) { rules_ = rules; }

 private:
  TextRules rules_;
  QWidget* box_;
};

}  // namespace voltrell::forms
