#include "forms/focus_colour.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QObject>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVariant>
#include <QWidget>

namespace voltrell::forms {
namespace {

// The palette a focused input had before it turned yellow, and whether the read-only look is on.
constexpr const char* kNormalPalette = "voltrellNormalPalette";
constexpr const char* kReadOnlyLook = "voltrellReadOnlyLook";

bool isReadOnlyText(const QWidget* input) {
  if (const auto* line = qobject_cast<const QLineEdit*>(input)) return line->isReadOnly();
  if (const auto* text = qobject_cast<const QPlainTextEdit*>(input)) return text->isReadOnly();
  if (const auto* rich = qobject_cast<const QTextEdit*>(input)) return rich->isReadOnly();
  return false;
}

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
    } else if (event->type() == QEvent::ReadOnlyChange) {
      showReadOnlyLook(widget);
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

void showReadOnlyLook(QWidget* input) {
  const bool readOnly = isReadOnlyText(input);
  if (input->property(kReadOnlyLook).toBool() == readOnly) return;
  input->setProperty(kReadOnlyLook, readOnly);
  // A yellow input gets the look in the palette it goes back to when it loses the focus.
  const QVariant normal = input->property(kNormalPalette);
  QPalette palette = normal.isValid() ? normal.value<QPalette>() : input->palette();
  for (const auto group : {QPalette::Active, QPalette::Inactive}) {
    const QColor base = readOnly ? palette.color(group, QPalette::Window)
                                 : QApplication::palette(input).color(group, QPalette::Base);
    palette.setColor(group, QPalette::Base, base);
  }
  if (normal.isValid()) {
    input->setProperty(kNormalPalette, QVariant::fromValue(palette));
  } else {
    input->setPalette(palette);
  }
}

void setCaptionColour(QWidget* button, const QColor& colour) {
  const auto recoloured = [&colour](QPalette palette) {
    palette.setColor(QPalette::ButtonText, colour);
    return palette;
  };
  // A yellow button keeps the colour in the palette it goes back to when it loses the focus.
  const QVariant normal = button->property(kNormalPalette);
  if (normal.isValid()) {
    button->setProperty(kNormalPalette, QVariant::fromValue(recoloured(normal.value<QPalette>())));
  }
  button->setPalette(recoloured(button->palette()));
}

}  // namespace voltrell::forms
