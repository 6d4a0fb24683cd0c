/*
 * Searches the database list by description from a small dialog. Both search buttons run search()
 * and differ only in the start they pass; the option's number, the trimmed text and a progress
 * callback go with it to searchList(). A match closes the window as accepted, which FINDDATA()
 * turns into true, while a miss shows a message and leaves the window open for another try.
 */
#include "projects/windows/find_data_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "forms/choice_inputs.h"
#include "forms/services/messages.h"
#include "forms/text_box.h"
#include "forms/window_parts.h"
#include "projects/databases/database_list.h"
#include "projects/databases/database_search.h"

namespace voltrell::projects {

FindDataWindow::FindDataWindow(DatabaseList& list, QWidget* parent)
    : FormWindow(QStringLiteral("FINDDATA"), QStringLiteral("Find Project"), parent), list_(list) {
  setStatus(QStringLiteral("Enter Details to search for project"));
  auto* inputs = new QGridLayout;
  desc_ = new forms::TextBox(QStringLiteral("DESC"), {.upperCase = true, .maxLength = 30}, this);
  option_ = new forms::OptionGroup(
      QStringLiteral("DESCOPTION"),
      {QStringLiteral("Starts"), QStringLiteral("Ends"), QStringLiteral("Contains")},
      Qt::Horizontal, this);
  // The options are numbered from 1 in the order given, so 3 preselects "Contains".
  option_->setValue(3);
  inputs->addWidget(forms::captionLabel(QStringLiteral("Description"), desc_, this), 0, 0);
  inputs->addWidget(desc_, 0, 1);
  inputs->addWidget(option_, 1, 1);
  inputs->setColumnStretch(1, 1);
  body()->addLayout(inputs);

  auto* buttons = new QHBoxLayout;
  QPushButton* first = forms::namedButton(QStringLiteral("SrchFirst"),
                                          QStringLiteral("Search From F&irst Project"), this);
  QPushButton* current = forms::namedButton(QStringLiteral("SrchCurrent"),
                                            QStringLiteral("Search From &Current Project"), this);
  buttons->addWidget(first);
  buttons->addWidget(current);
  buttons->addStretch();
  buttons->addWidget(addCloseButton(QStringLiteral("Quit2")));
  body()->addLayout(buttons);
  onClick(first, [this] { search(SearchStart::First); });
  onClick(current, [this] { search(SearchStart::Current); });
  desc_->setFocus();
  setMinimumWidth(520);
}

void FindDataWindow::search(SearchStart start) {
  const auto progress = [this](int tested) {
    // The count is right-aligned in eight places: 42 is shown after six blanks, so the text keeps
    // its length while the count grows.
    setStatus(QStringLiteral("Searching...") + QStringLiteral("%1").arg(tested, 8));
  };
  if (searchList(list_, option_->value(), desc_->text().trimmed(), start, progress)) {
    closeWindow(QDialog::Accepted);
    return;
  }
  forms::showMessage(QStringLiteral("Cannot Locate Any Projects "), QStringLiteral("Error"));
}

bool FINDDATA(DatabaseList& list, QWidget* parent) {
  FindDataWindow window(list, parent);
  // Closing the window in a way that is not accepted gives false.
  return window.exec() == QDialog::Accepted;
}

}  // namespace voltrell::projects
