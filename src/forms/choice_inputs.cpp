/*
 * Sets up Qt's choosing controls with object names and the focus colour. OptionGroup maps its
 * buttons to numbers from 1 through a QButtonGroup and reports a change once, while DropDown puts
 * a TextBox inside a combo box so that typed text obeys the same rules as elsewhere.
 */
#include "forms/choice_inputs.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QRadioButton>
#include <algorithm>

#include "forms/focus_colour.h"

namespace voltrell::forms {

CheckBox::CheckBox(const QString& objectName, const QString& caption, QWidget* parent)
    : QCheckBox(caption, parent) {
  setObjectName(objectName);
  setAutoFillBackground(true);
  useFocusColour(this);
}

ToggleButton::ToggleButton(const QString& objectName, const QString& caption, QWidget* parent)
    : QPushButton(caption, parent) {
  setObjectName(objectName);
  setCheckable(true);
  useFocusColour(this);
}

OptionGroup::OptionGroup(const QString& objectName, const QStringList& captions,
                         Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this)) {
  setObjectName(objectName);
  auto* layout = new QBoxLayout(
      orientation == Qt::Vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this);
  layout->setContentsMargins(0, 0, 0, 0);
  for (int i = 0; i < captions.size(); ++i) {
    auto* option = new QRadioButton(captions.at(i), this);
    option->setObjectName(QStringLiteral("Option%1").arg(i + 1));
    option->setAutoFillBackground(true);
    useFocusColour(option);
    // Explicit ids from 1 leave 0 free to mean that no option is chosen.
    group_->addButton(option, i + 1);
    layout->addWidget(option);
  }
  // Going from option 1 to 2 toggles both buttons; passing on only the checked one gives a single
  // valueChanged(2).
  connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    if (checked) emit valueChanged(id);
  });
}

// The group reports -1 when nothing is checked, which becomes 0.
int OptionGroup::value() const { return std::max(group_->checkedId(), 0); }

// A number without a button, such as 0, clears the choice; setting the current value again emits
// nothing.
void OptionGroup::setValue(int value) {
  if (QAbstractButton* option = group_->button(value)) {
    option->setChecked(true);
  } else if (QAbstractButton* checked = group_->checkedButton()) {
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // for that step. The handler above ignores unchecking, hence the explicit signal.
    group_->setExclusive(false);
    checked->setChecked(false);
    group_->setExclusive(true);
    emit valueChanged(0);
  }
}

QRadioButton* OptionGroup::button(int value) const {
  return qobject_cast<QRadioButton*>(group_->button(value));
}

// The text box is made without a parent because setLineEdit takes ownership of it.
DropDown::DropDown(const QString& objectName, const BoxOptions& options, QWidget* parent)
    : QComboBox(parent), box_(new TextBox(objectName + QStringLiteral("Text"), options)) {
  setObjectName(objectName);
  setEditable(true);
  setLineEdit(box_);
  // Must follow setEditable and setLineEdit, which bring in a default completer that would extend
  // what the user types.
  setCompleter(nullptr);
  setInsertPolicy(QComboBox::NoInsert);
  useFocusColour(this);
}

}  // namespace voltrell::forms
