/*
 * Checks and reshapes input one whole character at a time against a code page. The validator
 * upper-cases the edit first and then tests the result, so the rules apply to the text that would
 * really be kept. A refusal over the code page is reported to the user, while a refusal by the
 * digits rule is silent.
 */
#include "forms/text_rules.h"

#include <QLineEdit>
#include <QToolTip>
#include <QWidget>

#include "forms/form_window.h"

namespace voltrell::forms {
namespace {

bool storable(QStringView character, engine::CodePage page) {
  return engine::toCodePage(character.toUtf8().toStdString(), page).has_value();
}

// Calls visit with each character of text (a surrogate pair counts as one).
template <class Visit>
void forEachCharacter(QStringView text, Visit visit) {
  for (qsizetype i = 0; i < text.size();) {
    // A high surrogate at the very end has no partner and is visited alone, which keeps the slice
    // inside the text.
    const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    if (!visit(text.mid(i, length))) return;
    i += length;
  }
}

bool isDigitsAndBlanks(QStringView text) {
  for (const QChar c : text) {
    if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char(' ')) return false;
  }
  return true;
}

}  // namespace

std::optional<QString> firstUnstorable(QStringView text, engine::CodePage page) {
  std::optional<QString> found;
  forEachCharacter(text, [&](QStringView character) {
    if (storable(character, page)) return true;
    found = character.toString();
    return false;
  });
  return found;
}

QString toUpperInPage(QStringView text, engine::CodePage page) {
  QString result;
  result.reserve(text.size());
  forEachCharacter(text, [&](QStringView character) {
    const QString upper = character.toString().toUpper();
    // The result can be longer than the input: "ß" becomes "SS" where the page holds it, so
    // callers must not assume equal lengths.
    result += upper != character && storable(upper, page) ? upper : character.toString();
    return true;
  });
  return result;
}

bool acceptsText(QWidget* box, QStringView text, const TextRules& rules) {
  // Empty text passes both tests, so a box can always be cleared.
  if (rules.digitsOnly && !isDigitsAndBlanks(text)) return false;
  if (const auto bad = firstUnstorable(text, rules.codePage)) {
    showInputNotice(box, QStringLiteral("The character \"%1\" cannot be stored here").arg(*bad));
    return false;
  }
  return true;
}

void showInputNotice(QWidget* widget, const QString& notice) {
  if (widget == nullptr) return;
  auto* window = qobject_cast<FormWindow*>(widget->window());
  if (window != nullptr && window->statusLine()->isVisible()) {
    window->setStatus(notice);
  } else {
    QToolTip::showText(widget->mapToGlobal(QPoint(0, widget->height())), notice, widget);
  }
}

TextRulesValidator::TextRulesValidator(const TextRules& rules, QWidget* box)
    : QValidator(box), rules_(rules), box_(box) {}

QValidator::State TextRulesValidator::validate(QString& input, int& pos) const {
  if (rules_.upperCase) {
    // The cursor is measured on the upper-cased part before it, while input still holds the
    // original. With "ßa" and the cursor at 1, the prefix becomes "SS" and the cursor moves to 2.
    pos = static_cast<int>(toUpperInPage(QStringView(input).left(pos), rules_.codePage).size());
    input = toUpperInPage(input, rules_.codePage);
  }
  // Intermediate is never returned: an edit is either kept or refused at once.
  return acceptsText(box_, input, rules_) ? Acceptable : Invalid;
}

}  // namespace voltrell::forms
