#pragma once
// The program's menu bar: one pad "Edit" whose items act on the focused text input of the
// window in front through the system clipboard (Cut, Copy, Paste, Clear, Select All). A
// modal window blocks the bar of the main window, so every FormWindow carries the same bar.

class QMenuBar;
class QWidget;

namespace voltrell::forms {

// Empties the bar, keeps it shown and puts the Edit pad on it.
void installEditMenu(QMenuBar* bar);

// Gives the pad its access key E (Alt+E) unless a control of the bar's window has that access
// key: the window's own control wins, and the pad is still opened by a click.
void updateEditAccessKey(QMenuBar* bar);

enum class EditAction { Cut, Copy, Paste, Clear, SelectAll };
// Applies an Edit item to the text input `focus` (a line, a multi-line box or an editable
// drop-down); a read-only input is only copied from and selected, any other widget is left alone.
void applyEditAction(EditAction action, QWidget* focus);

}  // namespace voltrell::forms
