#pragma once
// The appliance report PRNASSDETAIL: one appliance's details (every field of its add and edit
// windows, the notes as the user reads them) and its test history from the working copy
// TMPEVENT, newest first, the flagged newest test highlighted; the copy's placeholder row of
// an appliance without tests prints "No tests recorded".

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

#include "engine/date.h"
#include "engine/table.h"
#include "forms/services/report_preview.h"
#include "reports/page_frame.h"

class QPagedPaintDevice;
class QWidget;

namespace voltrell::common {
struct RunState;
}
namespace voltrell::store {
class DataFolder;
}
namespace voltrell::forms {
struct RegisterTables;
}

namespace voltrell::reports {

// An appliance as the report prints it: fields trimmed, dates in the order in force.
struct ApplianceDetails {
  QString number, description, serialNo, manufacturer, supplier, acquired, scrapped;
  QString insulation, voltage, rating, refNo, notes;
  static ApplianceDetails of(const engine::Table& assets);  // the current record
};

struct TestDetails {
  QString date, refNo, tester, period, renew, comments;
  std::array<QString, 6> results;  // visual, earth bond, fuse, insulation, operation, other
  bool latest = false;
};

// The tests of the copy in its current order; the placeholder row (no test date, not
// flagged) is left out.
std::vector<TestDetails> testHistory(engine::Table& copy);

class AssetReport final : public forms::ReportLayout {
 public:
  AssetReport(ReportHeading heading, ApplianceDetails appliance, std::vector<TestDetails> tests,
              engine::Date printed);

  QString name() const override { return QStringLiteral("PRNASSDETAIL"); }
  QString title() const override { return heading_.title; }
  void paint(QPainter& painter, QPrinter& printer) override;

 private:
  ReportHeading heading_;
  ApplianceDetails appliance_;
  std::vector<TestDetails> tests_;
  engine::Date printed_;
};

// Previews PRNASSDETAIL for the register's current appliance over the copy in state.tempdir.
void PRNASSDETAIL(common::RunState& state, store::DataFolder& folder,
                  const forms::RegisterTables& tables, QWidget* parent);

}  // namespace voltrell::reports
