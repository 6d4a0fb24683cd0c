#pragma once
// Pictures of windows for looking at their layouts: <folder>/<name>-<width>x<height>.png,
// named after the screen they were drawn on.

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace voltrell::forms {

// The folder a picture program saves into: its first argument, else /tmp/screens; made when
// missing.
inline QString pictureFolder(int argc, char** argv) {
  const QString folder =
      argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/screens");
  QDir().mkpath(folder);
  return folder;
}

inline QString windowPictureFile(const QString& folder, const QString& name) {
  const QSize screen = QGuiApplication::primaryScreen()->size();
  return QStringLiteral("%1/%2-%3x%4.png")
      .arg(folder, name)
      .arg(screen.width())
      .arg(screen.height());
}

// Shows the window, lets it settle and saves its picture; prints the file's name.
inline void saveWindowPicture(QWidget& window, const QString& folder, const QString& name) {
  window.show();
  QTest::qWait(150);
  const QString file = windowPictureFile(folder, name);
  window.grab().save(file);
  qInfo("%s", qPrintable(file));
}

}  // namespace voltrell::forms
