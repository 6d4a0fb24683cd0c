#pragma once
// The inputs that choose rather than type: check boxes, toggle buttons, option groups and
// drop-down lists that also accept typed text. Each takes the focus colour; captions mark
// their access key with "&".

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include "forms/text_box.h"

class QButtonGroup;
class QRadioButton;

namespace voltrell::forms {

class CheckBox : public QCheckBox {
  Q_OBJECT
 public:
  CheckBox(const QString& objectName, const QString& caption, QWidget* parent = nullptr);
};

class ToggleButton : public QPushButton {
  Q_OBJECT
 public:
  ToggleButton(const QString& objectName, const QString& caption, QWidget* parent = nullptr);
};

// Option buttons of which one is chosen; value() is its number from 1, 0 when none is.
// The buttons are named "Option1", "Option2", ...
class OptionGroup : public QWidget {
  Q_OBJECT
 public:
  OptionGroup(const QString& objectName, const QStringList& captions,
              Qt::Orientation orientation = Qt::Vertical, QWidget* parent = nullptr);
  int value() const;
  void setValue(int value);
  QRadioButton* button(int value) const;

 signals:
  void valueChanged(int value);

 private:
  QButtonGroup* group_;
};

// An editable drop-down list: the typed text follows the rules of a TextBox.
class DropDown : public QComboBox {
  Q_OBJECT
 public:
  explicit DropDown(const QString& objectName, const BoxOptions& options = {},
                    QWidget* parent = nullptr);
  TextBox* textBox() const { return box_; }

 private:
  TextBox* box_;
};

}  // namespace voltrell::forms
