#pragma once
// The splash screen: a window without title bar or buttons, centred, always on top and
// modal, showing the program's picture. It closes when clicked anywhere or after 2000 ms,
// whichever comes first, and then runs onClose (start-up makes the main window visible).

#include <QDialog>
#include <QPixmap>
#include <functional>

namespace voltrell::shell {

class SplashScreen : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kShowMilliseconds = 2000;

  explicit SplashScreen(std::function<void()> onClose = {}, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  QPixmap picture_;
  std::function<void()> onClose_;
};

}  // namespace voltrell::shell
