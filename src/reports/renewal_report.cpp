/*
 * Lays out and previews the list of appliances due for renewal, two printed lines to a row, with
 * totals at the end. The constructor picks the rows for the date range; painting then returns to
 * each one by record number and looks up its appliance in the register. Page count and painting
 * both start from the same geometry, computed afresh for the device, so they agree on how many
 * rows a page holds. Painting moves the record position of both tables, which the report holds by
 * reference and which must outlive it.
 */
#include "reports/renewal_report.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <cmath>
#include <string>

#include "common/clock.h"
#include "common/date_text.h"
#include "reports/project_heading.h"
#include "reports/report_columns.h"
#include "reports/report_fields.h"
#include "store/conversions.h"
#include "store/data_folder.h"
#include "store/schema.h"

namespace voltrell::reports {
namespace {

namespace f = store::fields;

constexpr double kRowPoints = 8;
constexpr double kResultPoints = 7;
constexpr double kCaptionPoints = 7.5;
constexpr double kTotalsPoints = 9;
const QColor kOverdueShade(255, 226, 226);
const QColor kOverdueText(176, 0, 0);
const QColor kRuleColour(170, 170, 170);

// Line 1 of a row: the appliance and its dates; line 2, indented under the reference: the
// six results, the tester and a mark for a scrapped appliance, two results under each of
// description, serial number and maker, so that the columns of both lines share their edges.
std::vector<ColumnSpec> mainColumns() {
  // The seventh column has no caption. paintRow passes values for the first six only and paints
  // the overdue mark into the last cell itself, in its own font and colour.
  return {{QStringLiteral("Ref. No."), 10},   {QStringLiteral("Description"), 28},
          {QStringLiteral("Serial No."), 21}, {QStringLiteral("Maker"), 18},
          {QStringLiteral("Tested"), 12},     {QStringLiteral("Next Due"), 12},
          {QString(), 13, Qt::AlignRight}};
}

// The order must match the nine values paintRow passes; the blank first column makes the indent.
std::vector<ColumnSpec> resultColumns() {
  return {{QString(), 10},
          {QStringLiteral("Visual"), 15},
          {QStringLiteral("Earth Bond"), 15},
          {QStringLiteral("Fuse Cont."), 11},
          {QStringLiteral("Insulation"), 11},
          {QStringLiteral("Load / Op."), 10},
          {QStringLiteral("Other"), 10},
          {QStringLiteral("Tester"), 24},
          {QString(), 10, Qt::AlignRight}};
}

QString boundText(engine::Date date) {
  return date.isEmpty() ? QStringLiteral("any") : common::formatDate(date);
}

// Option and text are substituted in one arg call, so a percent sign typed in the filter is not
// taken for a place marker.
QString filterText(const QString& filter, const QString& option) {
  const QString text = filter.trimmed();
  if (text.isEmpty()) return QStringLiteral("any");
  return QStringLiteral("%1 \u201c%2\u201d").arg(option, text);
}

}  // namespace

// The measurements of one page on one device. Heights are in device units; totalsSlots is the room
// the totals need, counted in rows.
struct RenewalReport::Geometry {
  PageFrame frame;
  QRectF body;
  ColumnSet main;
  ColumnSet results;
  double mainHeight;
  double resultHeight;
  double captionHeight;
  double rowHeight;
  int rowsPerPage;
  int totalsSlots;
};

QStringList renewalDetails(const RenewalReportRequest& request) {
  return {QStringLiteral("From: %1    To: %2    (next test due on or after From and before To)")
              .arg(boundText(request.from), boundText(request.to)),
          QStringLiteral("Comments (on events): %1    Ref. No.: %2")
              .arg(filterText(request.commentsFilter, request.commentsOption),
                   filterText(request.refFilter, request.refOption))};
}

RenewalReport::RenewalReport(ReportHeading heading, engine::Table& rows, engine::Table& assets,
                             const RenewalRange& range, engine::Date today)
    : heading_(std::move(heading)),
      table_(rows),
      assets_(assets),
      today_(today),
      rows_(renewalRows(rows, range)) {
  // paintRow seeks appliances by number, which needs this order to stay in force while the report
  // is painted.
  assets_.setOrder(store::POPASS1);
}

int RenewalReport::overdueCount() const {
  return static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [this](const RenewalRow& row) {
    // An appliance due today is not yet overdue, and one without a renewal date never counts.
    // paintRow applies the same test, so the shaded rows add up to this total.
    return !row.renew.isEmpty() && row.renew < today_;
  }));
}

RenewalReport::Geometry RenewalReport::geometry(QPagedPaintDevice& device) const {
  PageFrame frame(device, heading_, today_);
  const QRectF body = frame.body();
  const double gap = frame.mm(1.5);
  const double mainHeight = lineHeight(tableFont(kRowPoints, false), device);
  const double resultHeight = lineHeight(tableFont(kResultPoints, false), device);
  const double captionHeight =
      lineHeight(tableFont(kCaptionPoints, true), device) * 2 + frame.mm(1.5);
  const double rowHeight = mainHeight + resultHeight + frame.mm(1.2);
  // Only whole rows fit: a body of 250 units with captions of 20 and rows of 8 gives 28.75, so 28.
  // The minimum of 1 keeps pageCount from dividing by zero on a very small page.
  const int rowsPerPage =
      std::max(1, static_cast<int>(std::floor((body.height() - captionHeight) / rowHeight)));
  // The 3 mm include the 2 mm that paintPage leaves above the totals.
  const double totalsHeight = lineHeight(tableFont(kTotalsPoints, true), device) * 2 + frame.mm(3);
  // Rounded up, so totals of 11 units over rows of 8 take two slots.
  const int totalsSlots = static_cast<int>(std::ceil(totalsHeight / rowHeight));
  // The totals slots are capped at one page of rows, so an empty list still fits on a single page.
  return Geometry{frame,
                  body,
                  ColumnSet(mainColumns(), body.left(), body.width(), gap),
                  ColumnSet(resultColumns(), body.left(), body.width(), gap),
                  mainHeight,
                  resultHeight,
                  captionHeight,
                  rowHeight,
                  rowsPerPage,
                  std::min(totalsSlots, rowsPerPage)};
}

int RenewalReport::pageCount(QPagedPaintDevice& device) const {
  const Geometry g = geometry(device);
  const int rows = rowCount();
  // Rounds up, with at least one page for an empty list. With 20 rows a page, 50 rows need 3 pages
  // and leave 10 on the last.
  const int rowPages = std::max(1, (rows + g.rowsPerPage - 1) / g.rowsPerPage);
  const int onLastPage = rows - (rowPages - 1) * g.rowsPerPage;
  // The totals get a page of their own when they don't fit under the last rows: with 20 rows a
  // page and two totals slots, 58 rows stay on 3 pages, but 59 leave 19 on the third and need a
  // fourth.
  return onLastPage + g.totalsSlots > g.rowsPerPage ? rowPages + 1 : rowPages;
}

void RenewalReport::paint(QPainter& painter, QPrinter& printer) {
  const int pages = pageCount(printer);
  for (int page = 0; page < pages; ++page) {
    // The printer already stands on its first page, so a new one is started only between pages.
    if (page > 0) printer.newPage();
    paintPage(painter, printer, page);
  }
}

void RenewalReport::paintPage(QPainter& painter, QPagedPaintDevice& device, int page) {
  const Geometry g = geometry(device);
  const int pages = pageCount(device);
  g.frame.paint(painter, page + 1, pages);

  double top = g.body.top();
  painter.setPen(Qt::black);
  painter.setFont(tableFont(kCaptionPoints, true));
  // Undoes the sum in geometry: the caption height is two lines plus 1.5 mm, and the rule below is
  // drawn within that 1.5 mm.
  const double captionLine = (g.captionHeight - g.frame.mm(1.5)) / 2;
  g.main.paintCaptions(painter, top, captionLine);
  g.results.paintCaptions(painter, top + captionLine, captionLine);
  top += g.captionHeight;
  QPen rule(Qt::black);
  rule.setWidthF(g.frame.mm(0.2));
  painter.setPen(rule);
  painter.drawLine(QPointF(g.body.left(), top - g.frame.mm(0.6)),
                   QPointF(g.body.right(), top - g.frame.mm(0.6)));

  const int first = page * g.rowsPerPage;
  // On an extra page for the totals, first is not below the row count, so the loop paints no rows.
  const int last = std::min(rowCount(), first + g.rowsPerPage);
  for (int i = first; i < last; ++i) {
    paintRow(painter, g, rows_[i], top);
    top += g.rowHeight;
  }
  if (page == pages - 1) paintTotals(painter, g, top + g.frame.mm(2));
}

void RenewalReport::paintRow(QPainter& painter, const Geometry& g, const RenewalRow& row,
                             double top) {
  // The row holds only what selected it; the test's other fields are read from the table, which
  // must stand on this record first.
  table_.go(row.recno);
  const std::string number(row.assetNo.begin(), row.assetNo.end());
  // When the seek fails, the register does not stand on this appliance, so each read of its fields
  // below depends on known.
  const bool known = assets_.seek(number);
  const bool overdue = !row.renew.isEmpty() && row.renew < today_;

  painter.save();
  if (overdue) {
    // Painted before the texts, which it would otherwise cover, and ended just short of the row's
    // height to leave the separator line clear.
    painter.fillRect(QRectF(g.body.left(), top, g.body.width(), g.rowHeight - g.frame.mm(0.3)),
                     kOverdueShade);
  }
  painter.setPen(Qt::black);
  painter.setFont(tableFont(kRowPoints));
  const QString description = known ? shownText(assets_, f::DESCRIP)
                                    : QStringLiteral("Appliance %1 not in the register")
                                          .arg(QString::fromStdString(number).trimmed());
  g.main.paintValues(painter, top, g.mainHeight,
                     {shownText(table_, f::REFNO), description,
                      known ? shownText(assets_, f::SERIALNO) : QString(),
                      known ? shownText(assets_, f::MANUFACT) : QString(),
                      common::formatDate(table_.date(f::EDATE)), common::formatDate(row.renew)});
  if (overdue) {
    painter.setPen(kOverdueText);
    painter.setFont(tableFont(kRowPoints, true));
    paintCut(painter, g.main.cell(g.main.size() - 1, top, g.mainHeight), QStringLiteral("OVERDUE"),
             Qt::AlignRight);
  }
  painter.setPen(Qt::black);
  painter.setFont(tableFont(kResultPoints));
  g.results.paintValues(
      painter, top + g.mainHeight, g.resultHeight,
      {QString(), shownText(table_, f::VISUALTEST), shownText(table_, f::EARTHBOND),
       shownText(table_, f::CONTINUITY), shownText(table_, f::INSULATION),
       shownText(table_, f::OPERATION), shownText(table_, f::OTHER), shownText(table_, f::WORKER),
       known && !assets_.date(f::SCRAPPED).isEmpty() ? QStringLiteral("SCRAPPED") : QString()});
  QPen rule(kRuleColour);
  rule.setWidthF(g.frame.mm(0.1));
  painter.setPen(rule);
  const double bottom = top + g.rowHeight - g.frame.mm(0.15);
  painter.drawLine(QPointF(g.body.left(), bottom), QPointF(g.body.right(), bottom));
  painter.restore();
}

void RenewalReport::paintTotals(QPainter& painter, const Geometry& g, double top) const {
  painter.save();
  painter.setPen(Qt::black);
  const QFont font = reportFont(kTotalsPoints, true);
  painter.setFont(font);
  const double height = lineHeight(tableFont(kTotalsPoints, true), g.frame.device());
  const QString listed = rowCount() == 0 ? QStringLiteral("No appliance falls due in this range.")
                                         : QStringLiteral("Appliances listed: %1").arg(rowCount());
  paintCut(painter, QRectF(g.body.left(), top, g.body.width(), height), listed);
  paintCut(painter, QRectF(g.body.left(), top + height, g.body.width(), height),
           QStringLiteral("Overdue: %1").arg(overdueCount()));
  painter.restore();
}

void PRNALLASSET(common::RunState& state, store::DataFolder& folder,
                 const RenewalReportRequest& request, QWidget* parent) {
  engine::OpenOptions options;
  options.readOnly = true;
  // Declared before the report, so both tables are destroyed after it.
  std::unique_ptr<engine::Table> rows =
      engine::Table::open(store::nativePath(request.tmpeventPath), options);
  std::unique_ptr<engine::Table> assets = folder.openReadOnly(store::POPASSET);
  // Read once, so the printed date, the shading and the overdue total agree even if midnight
  // passes during the preview.
  const engine::Date today = common::clock().today();
  RenewalReport report(
      projectHeading(state, folder, QStringLiteral("Renewal Due"), renewalDetails(request)), *rows,
      *assets, RenewalRange{request.from, request.to}, today);
  forms::previewReport(report, parent);
}

}  // namespace voltrell::reports
