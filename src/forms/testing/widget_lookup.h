#pragma once
// Finding a window's widgets by object name in tests: a missing one stops the test run with
// its name, instead of a null pointer further on.

#include <QAbstractButton>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace voltrell::forms {

template <class T>
T* child(QWidget& window, const char* name) {
  T* widget = window.findChild<T*>(QString::fromLatin1(name));
  if (widget == nullptr) qFatal("no widget %s in %s", name, qPrintable(window.objectName()));
  return widget;
}

// Clicks the button once it is visible and enabled, as a user would once long work that
// the window runs has ended and enabled it; polls the event loop until then.
inline void clickWhenEnabled(QAbstractButton* button) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, target = QPointer<QAbstractButton>(button)] {
    if (target && !(target->isVisible() && target->isEnabled())) return;
    timer->deleteLater();
    timer->stop();
    if (target) target->click();
  });
  timer->start(5);
}

}  // namespace voltrell::forms
