#pragma once
// Inputs of these windows that are disabled in one mode still show a value the user reads
// (the current entry, the path a choice will use): their text keeps its normal colour.

#include <QPalette>
#include <QWidget>

namespace voltrell::projects {

inline void keepTextReadableWhenDisabled(QWidget* input) {
  QPalette palette = input->palette();
  palette.setColor(QPalette::Disabled, QPalette::Text,
                   palette.color(QPalette::Active, QPalette::Text));
  input->setPalette(palette);
}

}  // namespace voltrell::projects
