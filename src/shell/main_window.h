#pragma once
// The program's main window: maximised, blue background (0, 0, 255), the system name as its
// caption and the Edit menu bar. Closing it ends the program at once (the shutdown handler
// GOODBYE), without questions.

#include <QMainWindow>

namespace voltrell::shell {

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(const QString& caption, QWidget* parent = nullptr);

 protected:
  void closeEvent(QCloseEvent* event) override;
};

// The shutdown handler: requests the end of the program.
void GOODBYE();

}  // namespace voltrell::shell
