#pragma once
// A label for an input: its caption marks the access key with "&" ("&Find"), and Alt with
// that key moves the focus to the input.

#include <QLabel>

namespace voltrell::forms {

QLabel* captionLabel(const QString& caption, QWidget* input, QWidget* parent = nullptr);

}  // namespace voltrell::forms
