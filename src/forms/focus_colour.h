#pragma once
// The colours of inputs. The focus colour every input takes: yellow (255, 255, 0) while it
// has the focus, its normal colour again when it loses it. Text inputs colour their base,
// check boxes, option buttons and toggle buttons their background. A read-only text input
// has the window's grey as its base, as a disabled one has, so that it does not look editable.

#include <QColor>

class QWidget;

namespace voltrell::forms {

inline const QColor kFocusColour{255, 255, 0};

// Makes widget follow the focus colour rule, and a text input its read-only state as well;
// safe to call more than once.
void useFocusColour(QWidget* widget);

// Gives a text input (line or multi-line box) the look of its read-only state; inputs under
// useFocusColour follow that state by themselves.
void showReadOnlyLook(QWidget* input);

// Sets the caption colour of a button (its text colour), kept when the focus colour comes and
// goes.
void setCaptionColour(QWidget* button, const QColor& colour);

}  // namespace voltrell::forms
