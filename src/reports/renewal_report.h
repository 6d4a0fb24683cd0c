#pragma once
// The renewal report PRNALLASSET: the latest tests that the renewal window extracted into
// TMPEVENT whose next test falls due in [From, To), by next-test date then appliance number,
// overdue ones and scrapped appliances marked, with each appliance's details from POPASSET. The
// page heading shows the range and the filters as entered; the last page ends with the count of
// rows.

#include <QString>
#include <memory>
#include <vector>

#include "engine/date.h"
#include "engine/table.h"
#include "forms/services/report_preview.h"
#include "reports/page_frame.h"
#include "reports/renewal_rows.h"

class QPagedPaintDevice;
class QWidget;

namespace voltrell::common {
struct RunState;
}
namespace voltrell::store {
class DataFolder;
}

namespace voltrell::reports {

struct RenewalReportRequest {
  QString tmpeventPath;   // TMPEVENT.DBF in the temp folder, tag TMPEVENT descending
  engine::Date from, to;  // the range as entered; an empty date is an open bound
  QString commentsFilter, commentsOption;  // option as its caption: "Starts"/"Ends"/"Contains"
  QString refFilter, refOption;
  int rowCount = 0;
};

// The lines under the report's title: the range and the two filters as entered.
QStringList renewalDetails(const RenewalReportRequest& request);

class RenewalReport final : public forms::ReportLayout {
 public:
  // Reads `rows` (TMPEVENT) and `assets` (POPASSET, whose order it changes) while painting.
  RenewalReport(ReportHeading heading, engine::Table& rows, engine::Table& assets,
                const RenewalRange& range, engine::Date today);

  QString name() const override { return QStringLiteral("PRNALLASSET"); }
  QString title() const override { return heading_.title; }
  void paint(QPainter& painter, QPrinter& printer) override;

  // The pages on `device`, and one page painted (0-based): a preview can start with page 0
  // before the others are painted.
  int pageCount(QPagedPaintDevice& device) const;
  void paintPage(QPainter& painter, QPagedPaintDevice& device, int page);

  int rowCount() const { return static_cast<int>(rows_.size()); }
  int overdueCount() const;

 private:
  struct Geometry;
  Geometry geometry(QPagedPaintDevice& device) const;
  void paintRow(QPainter& painter, const Geometry& geometry, const RenewalRow& row, double top);
  void paintTotals(QPainter& painter, const Geometry& geometry, double top) const;

  ReportHeading heading_;
  engine::Table& table_;
  engine::Table& assets_;
  engine::Date today_;
  std::vector<RenewalRow> rows_;
};

// Previews PRNALLASSET over the register's tables of `folder` for the open project.
void PRNALLASSET(common::RunState& state, store::DataFolder& folder,
                 const RenewalReportRequest& request, QWidget* parent);

}  // namespace voltrell::reports
