#pragma once
// The program's menu bar: one pad "Edit" whose items act on the focused text input through
// the system clipboard (Cut, Copy, Paste, Clear, Select All).

class QMenuBar;
class QWidget;

namespace voltrell::shell {

// Empties the bar, keeps it shown and puts the Edit pad on it.
void installEditMenu(QMenuBar* bar);

enum class EditAction { Cut, Copy, Paste, Clear, SelectAll };
// Applies an Edit item to the text input `focus` (a line, a multi-line box or an editable
// drop-down); any other widget is left alone.
void applyEditAction(EditAction action, QWidget* focus);

}  // namespace voltrell::shell
