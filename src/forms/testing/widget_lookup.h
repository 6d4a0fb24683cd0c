#pragma once
// Finding a window's widgets by object name in tests: a missing one stops the test run with
// its name, instead of a null pointer further on.

#include <QWidget>

namespace voltrell::forms {

template <class T>
T* child(QWidget& window, const char* name) {
  T* widget = window.findChild<T*>(QString::fromLatin1(name));
  if (widget == nullptr) qFatal("no widget %s in %s", name, qPrintable(window.objectName()));
  return widget;
}

}  // namespace voltrell::forms
