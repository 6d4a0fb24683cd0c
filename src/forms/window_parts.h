#pragma once
// The widgets every window repeats, made one way: a push button with its object name and a
// caption marking its access key with "&", a heading, a read-only value, and the caption of
// an input (Alt with its access key moves the focus to the input). Picture buttons are in
// picture_button.h; the inputs themselves in text_box.h, choice_inputs.h and date_box.h.

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace voltrell::forms {

QPushButton* namedButton(const QString& objectName, const QString& caption, QWidget* parent);

// How a heading stands out: bold, `scale` times the window's font size, italic on request.
struct HeadingLook {
  qreal scale = 1.0;
  bool italic = false;
};
QLabel* headingLabel(const QString& objectName, const QString& text, const HeadingLook& look,
                     QWidget* parent);

// The narrow "..." button beside a path, which opens a chooser.
QPushButton* chooserButton(const QString& objectName, QWidget* parent);

// A value shown in a line that takes neither typing nor the focus, with the read-only look.
QLineEdit* readOnlyValue(const QString& objectName, QWidget* parent);

QLabel* captionLabel(const QString& caption, QWidget* input, QWidget* parent = nullptr);

// The bottom row of a window: its action buttons on the left, as tall as the close button and
// never pressed by Enter, and the close button on the right.
QHBoxLayout* actionRow(const QList<QPushButton*>& actions, QPushButton* close);

}  // namespace voltrell::forms
