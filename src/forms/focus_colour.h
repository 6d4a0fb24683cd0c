#pragma once
// The focus colour every input takes: yellow (255, 255, 0) while it has the focus, its
// normal colour again when it loses it. Text inputs colour their base, check boxes, option
// buttons and toggle buttons their background.

#include <QColor>

class QWidget;

namespace voltrell::forms {

inline const QColor kFocusColour{255, 255, 0};

// Makes widget follow the focus colour rule; safe to call more than once.
void useFocusColour(QWidget* widget);

}  // namespace voltrell::forms
