#pragma once
// The base of every window: a modal dialog, centred, without the title-bar close button,
// with a read-only status line ("Message") at the top. Its close picture buttons answer
// Escape (the visible one is pressed); Enter in an input moves to the next input. Button
// actions run through guard(), so a failure reaches the general handler, never the event
// loop. exec() returns at once once the end of the program was requested. Its menu bar holds
// the program's Edit pad, since a modal window blocks the one of the main window. The focused
// control shows its focus mark from the moment the window appears, and read-only text inputs
// have the read-only look (focus_colour.h).

#include <QDialog>
#include <QString>
#include <functional>
#include <source_location>
#include <vector>

class QAbstractButton;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QVBoxLayout;

namespace voltrell::forms {

class FormWindow : public QDialog {
  Q_OBJECT
 public:
  FormWindow(const QString& objectName, const QString& caption, QWidget* parent = nullptr);

  QLineEdit* statusLine() const { return statusLine_; }
  // Shows text in the status line and paints it at once (long jobs show progress so).
  void setStatus(const QString& text);
  // The area below the status line, for the window's own controls.
  QVBoxLayout* body() const { return body_; }

  // A close picture button; clicking it runs onClose (guarded), by default closing the window.
  QPushButton* addCloseButton(const QString& objectName = QStringLiteral("Quit"),
                              std::function<void()> onClose = {});
  // Runs action, guarded as "<window>.<button>.Click", whenever button is clicked.
  void onClick(QAbstractButton* button, std::function<void()> action,
               std::source_location where = std::source_location::current());
  // Closes the window with the given result.
  void closeWindow(int result = QDialog::Rejected) { done(result); }

  int exec() override;

 protected:
  void reject() override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QMenuBar* editBar_;
  QLineEdit* statusLine_;
  QVBoxLayout* body_;
  std::vector<QAbstractButton*> closeButtons_;
};

}  // namespace voltrell::forms
