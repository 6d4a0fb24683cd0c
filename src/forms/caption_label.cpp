/*
 * Ties a label to its input; without a buddy, "&" would show literally.
 */
#include "forms/caption_label.h"

namespace voltrell::forms {

QLabel* captionLabel(const QString& caption, QWidget* input, QWidget* parent) {
  auto* label = new QLabel(caption, parent);
  label->setBuddy(input);
  return label;
}

}  // namespace voltrell::forms
