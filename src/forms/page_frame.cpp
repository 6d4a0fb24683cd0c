/*
 * Keeps pages as children of a tab widget and finds them again by their object names.
 */
#include "forms/page_frame.h"

namespace voltrell::forms {

PageFrame::PageFrame(const QString& objectName, QWidget* parent) : QTabWidget(parent) {
  setObjectName(objectName);
}

QWidget* PageFrame::addPage(const QString& objectName, const QString& caption) {
  auto* page = new QWidget(this);
  page->setObjectName(objectName);
  addTab(page, caption);
  return page;
}

QWidget* PageFrame::page(const QString& objectName) const {
  for (int i = 0; i < count(); ++i) {
    // Case is ignored, and of two pages with equal names the first tab wins.
    if (widget(i)->objectName().compare(objectName, Qt::CaseInsensitive) == 0) return widget(i);
  }
  return nullptr;
}

}  // namespace voltrell::forms
