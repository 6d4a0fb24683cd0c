#include "forms/focus_colour.h"

#include <QEvent>
#include <QObject>
#include <QPalette>
#include <QVariant>
#include <QWidget>

namespace voltrell::forms {
namespace {

constexpr const char* kNormalPalette = "voltrellNormalPalette";

class FocusColourFilter final : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr) return false;
    if (event->type() == QEvent::FocusIn) {
      widget->setProperty(kNormalPalette, QVariant::fromValue(widget->palette()));
      QPalette yellow = widget->palette();
      for (const auto role : {QPalette::Base, QPalette::Window, QPalette::Button}) {
        yellow.setColor(QPalette::Active, role, kFocusColour);
        yellow.setColor(QPalette::Inactive, role, kFocusColour);
      }
      widget->setPalette(yellow);
    } else if (event->type() == QEvent::FocusOut) {
      const QVariant normal = widget->property(kNormalPalette);
      if (normal.isValid()) widget->setPalette(normal.value<QPalette>());
    }
    return false;
  }
};

FocusColourFilter& filter() {
  static FocusColourFilter instance;
  return instance;
}

}  // namespace

void useFocusColour(QWidget* widget) {
  widget->removeEventFilter(&filter());
  widget->installEventFilter(&filter());
}

}  // namespace voltrell::forms
