/*
 * Shows the picture and funnels both ways of closing, the click and the timer, through accept into
 * done, which runs the callback.
 */
#include "shell/splash_screen.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

// The shell's resources live in a static library; they are registered on first use.
static void registerShellResources() { Q_INIT_RESOURCE(shell); }

namespace voltrell::shell {

SplashScreen::SplashScreen(std::function<void()> onClose, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog),
      onClose_(std::move(onClose)) {
  // Must come before the load, which otherwise may not find the picture.
  registerShellResources();
  picture_.load(QStringLiteral(":/shell/Voltrell.BMP"));
  setObjectName(QStringLiteral("Splash"));
  setModal(true);
  setFixedSize(picture_.size());
}

void SplashScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, picture_);
}

void SplashScreen::mousePressEvent(QMouseEvent*) { accept(); }

void SplashScreen::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // With this as context, the timer is dropped if the dialog is destroyed first.
  QTimer::singleShot(kShowMilliseconds, Qt::PreciseTimer, this, [this] { accept(); });
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // For a 1920 by 1040 area at 0, 0 and a 400 by 300 picture: (959, 519) - (199, 149) = (760,
    // 370).
    move(screen->availableGeometry().center() - rect().center());
  }
}

void SplashScreen::done(int result) {
  // Read before QDialog::done hides the window; a second call then finds it hidden and does not
  // run onClose_ again.
  const bool wasOpen = isVisible();
  QDialog::done(result);
  if (wasOpen && onClose_) onClose_();
}

}  // namespace voltrell::shell
