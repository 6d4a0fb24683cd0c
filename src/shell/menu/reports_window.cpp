/*
 * Builds the reports window around one report button, whose window comes from the shared
 * menuWindows slots, and runs it modally.
 */
#include "shell/menu/reports_window.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/menu/menu_windows.h"

namespace voltrell::shell {

ReportsWindow::ReportsWindow(RunState& state, QWidget* parent)
    : FormWindow(QStringLiteral("REPORTS"), QStringLiteral("Reports"), parent) {
  statusLine()->hide();  // this window has no status line of its own
  auto* report = new QPushButton(QStringLiteral("&PAT Test Report"), this);
  report->setObjectName(QStringLiteral("Assets"));
  report->setAutoDefault(false);
  // Read once, while the window is built: a slot filled later enables the button only in the next
  // ReportsWindow.
  report->setEnabled(static_cast<bool>(menuWindows().renewalReport));
  QPushButton* close = addCloseButton();
  // Half as wide again as its text needs: a hint of 101 gives 303 / 2 = 151.
  report->setMinimumSize(report->sizeHint().width() * 3 / 2, close->sizeHint().height());
  auto* row = new QHBoxLayout;
  row->addWidget(report);
  row->addStretch(1);
  row->addWidget(close);
  body()->addLayout(row);
  onClick(report, [this, &state] {
    // The slot is looked up again at the click, since calling an empty function would throw.
    if (const MenuWindow& open = menuWindows().renewalReport) open(state, this);
  });
  setMinimumWidth(360);
}

void REPORTS(RunState& state, QWidget* parent) {
  ReportsWindow window(state, parent);
  window.exec();
}

}  // namespace voltrell::shell
