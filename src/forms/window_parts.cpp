/*
 * Builds ready-configured widgets and hands them to the caller, with the given parent as their Qt
 * owner. The chooser button is a named button with a fixed caption and width.
 */
#include "forms/window_parts.h"

#include "forms/focus_colour.h"

namespace voltrell::forms {

QPushButton* namedButton(const QString& objectName, const QString& caption, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(objectName);
  return button;
}

QLabel* headingLabel(const QString& objectName, const QString& text, const HeadingLook& look,
                     QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(objectName);
  QFont font = label->font();
  font.setBold(true);
  if (look.italic) font.setItalic(true);
  // The scale applies to the size the label starts with, so 10 points at scale 1.5 gives 15.
  font.setPointSizeF(font.pointSizeF() * look.scale);
  label->setFont(font);
  return label;
}

QPushButton* chooserButton(const QString& objectName, QWidget* parent) {
  QPushButton* button = namedButton(objectName, QStringLiteral("..."), parent);
  // Measuring four dots for a three-dot caption leaves room that follows the font; 16 pixels are
  // added for the frame.
  button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
  return button;
}

QLineEdit* readOnlyValue(const QString& objectName, QWidget* parent) {
  auto* value = new QLineEdit(parent);
  value->setObjectName(objectName);
  value->setReadOnly(true);
  // A read-only line would otherwise remain a tab stop.
  value->setFocusPolicy(Qt::NoFocus);
  showReadOnlyLook(value);
  return value;
}

QLabel* captionLabel(const QString& caption, QWidget* input, QWidget* parent) {
  auto* label = new QLabel(caption, parent);
  label->setBuddy(input);
  return label;
}

QHBoxLayout* actionRow(const QList<QPushButton*>& actions, QPushButton* close) {
  // The row has no parent yet; the caller must install it in a window's layout.
  auto* row = new QHBoxLayout;
  for (QPushButton* action : actions) {
    action->setAutoDefault(false);
    // The size hint is used because the close button may not have been laid out yet.
    action->setMinimumHeight(close->sizeHint().height());
    row->addWidget(action);
  }
  row->addStretch(1);
  row->addWidget(close);
  return row;
}

}  // namespace voltrell::forms
