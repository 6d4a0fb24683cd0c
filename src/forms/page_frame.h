#pragma once
// A page frame: named pages behind tabs whose captions mark their access key with "&".

#include <QTabWidget>

namespace voltrell::forms {

class PageFrame : public QTabWidget {
  Q_OBJECT
 public:
  explicit PageFrame(const QString& objectName, QWidget* parent = nullptr);
  // Adds an empty page with that object name and caption and returns it.
  QWidget* addPage(const QString& objectName, const QString& caption);
  QWidget* page(const QString& objectName) const;
};

}  // namespace voltrell::forms
