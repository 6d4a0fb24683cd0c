/*
 * Puts one yes/no question to the user and turns the answer into a bool. The constructor builds
 * the text from `systemname` and `datalocation` and wires the two buttons; DATAMAKE then runs the
 * dialog modally, and only a result of Accepted counts as yes.
 */
#include "store/windows/data_make_window.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/run_state.h"
#include "forms/window_parts.h"

namespace voltrell::store {

DataMakeWindow::DataMakeWindow(const common::RunState& state, QWidget* parent)
    : FormWindow(QStringLiteral("DATAMAKE"), QStringLiteral("Data Location"), parent) {
  setStatus(QStringLiteral("Create New Database"));
  auto* explanation =
      new QLabel(QStringLiteral("Are You Sure You Want To Create A New ") + state.systemname +
                     QStringLiteral(" Database") + QLatin1Char('\n') +
                     QStringLiteral("IN FOLDER: ") + state.datalocation,
                 this);
  explanation->setObjectName(QStringLiteral("Explanation"));
  explanation->setWordWrap(true);
  // With plain text, a `<` or `&` in the name or folder is shown as typed instead of being read as
  // markup.
  explanation->setTextFormat(Qt::PlainText);
  body()->addWidget(explanation);

  QPushButton* create = forms::namedButton(QStringLiteral("Try"),
                                           QStringLiteral("&Ok - Create The New Database"), this);
  quit_ = forms::namedButton(
      QStringLiteral("Quit"),
      QStringLiteral("&No - Do Not Create The New Database\n(take me back to locate one)"), this);
  body()->addWidget(create);
  body()->addWidget(quit_);
  onClick(create, [this] { closeWindow(QDialog::Accepted); });
  onClick(quit_, [this] { closeWindow(); });
  setMinimumWidth(520);
}

// Clicking the No button sends Esc through the same handler as the mouse.
void DataMakeWindow::reject() { quit_->click(); }

bool DATAMAKE(const common::RunState& state, QWidget* parent) {
  DataMakeWindow window(state, parent);
  return window.exec() == QDialog::Accepted;
}

}  // namespace voltrell::store
