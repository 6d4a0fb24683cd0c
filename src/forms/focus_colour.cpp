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
    // A widget can get a second focus-in without a focus-out between (window activation);
    // the palette kept then is still the one from before the first.
    if (event->type() == QEvent::FocusIn && !widget->property(kNormalPalette).isValid()) {
      widget->setProperty(kNormalPalette, QVariant::fromValue(widget->palette()));
      QPalette yellow = widget->palette();
      for (const auto role : {QPalette::Base, QPalette::Window, QPalette::Button}) {
        yellow.setColor(QPalette::Active, role, kFocusColour);
        yellow.setColor(QPalette::Inactive, role, kFocusColour);
      }
      widget->setPalette(yellow);
    } else if (event->type() == QEvent::FocusOut) {
      const QVariant normal = widget->property(kNormalPalette);
      if (!normal.isValid()) return false;
      widget->setPalette(normal.value<QPalette>());
      widget->setProperty(kNormalPalette, QVariant());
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
