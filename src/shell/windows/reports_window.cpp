/*
 * Builds a small dialog in its constructor and runs it modally through REPORTS. The report button
 * does no work itself: it calls the navigator's renewalReport entry with the caller's state and
 * folder, and is greyed out when that entry is empty.
 */
#include "shell/windows/reports_window.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "forms/navigator.h"
#include "forms/window_parts.h"

namespace voltrell::shell {

ReportsWindow::ReportsWindow(common::RunState& state, store::DataFolder& folder,
                             const forms::Navigator& windows, QWidget* parent)
    : FormWindow(QStringLiteral("REPORTS"), QStringLiteral("Reports"), parent) {
  statusLine()->hide();  // this window has no status line of its own
  QPushButton* report =
      forms::namedButton(QStringLiteral("Assets"), QStringLiteral("&PAT Test Report"), this);
  report->setAutoDefault(false);
  report->setEnabled(static_cast<bool>(windows.renewalReport));
  QPushButton* close = addCloseButton();
  // Integer arithmetic: a hint of 120 pixels gives a minimum width of 180.
  report->setMinimumSize(report->sizeHint().width() * 3 / 2, close->sizeHint().height());
  auto* row = new QHBoxLayout;
  row->addWidget(report);
  row->addStretch(1);
  row->addWidget(close);
  body()->addLayout(row);
  // Captured by reference, so all three must outlive the window; exec() in REPORTS blocks until it
  // closes, which ensures that.
  onClick(report, [this, &state, &folder, &windows] {
    if (windows.renewalReport) windows.renewalReport(state, folder, this);
  });
  setMinimumWidth(360);
}

void REPORTS(common::RunState& state, store::DataFolder& folder, const forms::Navigator& windows,
             QWidget* parent) {
  ReportsWindow window(state, folder, windows, parent);
  window.exec();
}

}  // namespace voltrell::shell
