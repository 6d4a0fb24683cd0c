/*
 * Builds and previews the test record of one appliance: its details in two columns, its notes, and
 * a table of its tests. PRNASSDETAIL first turns the appliance record and the working copy into
 * plain texts, so the report no longer needs the tables once it is built. On painting, AssetFlow
 * measures these texts for the printer's page and queues them as blocks of known height, each with
 * a function that draws it. The flow then settles the page count, and the pages are painted one by
 * one.
 */
#include "reports/asset_report.h"

#include <QPainter>
#include <QPrinter>
#include <memory>
#include <utility>

#include "common/clock.h"
#include "common/date_text.h"
#include "common/run_state.h"
#include "forms/navigator.h"
#include "reports/project_heading.h"
#include "reports/report_columns.h"
#include "reports/report_fields.h"
#include "reports/report_flow.h"
#include "store/data_folder.h"
#include "store/schema.h"

namespace voltrell::reports {
namespace {

namespace f = store::fields;

constexpr double kLabelPoints = 7.5;
constexpr double kValuePoints = 9;
constexpr double kSectionPoints = 11;
constexpr double kTestPoints = 7.5;
constexpr double kCommentPoints = 7;
const QColor kLatestShade(222, 236, 255);
const QColor kLabelColour(70, 70, 70);

// The order must match the values that addHistory puts together for a row: the mark "Latest" under
// the empty caption, date, reference, six results, tester, months and next due date, twelve in
// all.
std::vector<ColumnSpec> historyColumns() {
  return {{QString(), 10},
          {QStringLiteral("Date"), 16},
          {QStringLiteral("Ref. No."), 13},
          {QStringLiteral("Visual"), 14.5},
          {QStringLiteral("Earth Bond"), 14.5},
          {QStringLiteral("Fuse Cont."), 14.5},
          {QStringLiteral("Insulation"), 14.5},
          {QStringLiteral("Load / Op."), 14.5},
          {QStringLiteral("Other"), 14.5},
          {QStringLiteral("Tester"), 24},
          {QStringLiteral("Months"), 10.5, Qt::AlignRight},
          {QStringLiteral("Next Due"), 16.5, Qt::AlignRight}};
}

// The blocks of the report for one page geometry.
class AssetFlow {
 public:
  // The blocks are queued in reading order. They keep a reference to the frame, so the frame must
  // live as long as this object and its flow.
  AssetFlow(const PageFrame& frame, const ApplianceDetails& a,
            const std::vector<TestDetails>& tests)
      : frame_(frame), body_(frame.body()), flow_(body_.height()) {
    addDetails(a);
    addNotes(a.notes);
    addHistory(tests);
  }
  const ReportFlow& flow() const { return flow_; }

 private:
  void addDetails(const ApplianceDetails& a) {
    const std::vector<std::pair<QString, QString>> left = {
        {QStringLiteral("Asset No."), a.number},
        {QStringLiteral("Description"), a.description},
        {QStringLiteral("Serial No."), a.serialNo},
        {QStringLiteral("Manufacturer"), a.manufacturer},
        {QStringLiteral("Supplier"), a.supplier},
        {QStringLiteral("Reg. Ref No."), a.refNo}};
    const std::vector<std::pair<QString, QString>> right = {
        {QStringLiteral("Acquired"), a.acquired},
        {QStringLiteral("Scrapped"), a.scrapped},
        {QStringLiteral("Insulation Class"), a.insulation},
        {QStringLiteral("Voltage"), a.voltage},
        {QStringLiteral("Rating"), a.rating}};
    const double line =
        lineHeight(reportFont(kValuePoints, false), frame_.device()) + frame_.mm(0.6);
    const double half = body_.width() / 2;
    const ColumnSet leftColumns({{QString(), 12}, {QString(), 38}}, body_.left(), half,
                                frame_.mm(2));
    const ColumnSet rightColumns({{QString(), 14}, {QString(), 36}}, body_.left() + half, half,
                                 frame_.mm(2));
    // The left list sets the number of rows and must not be the shorter one, or entries on the
    // right would be dropped. Here it has six entries against five, so the sixth row gets an empty
    // pair on the right.
    for (std::size_t i = 0; i < left.size(); ++i) {
      std::pair<QString, QString> l = left[i];
      std::pair<QString, QString> r = i < right.size() ? right[i] : std::pair<QString, QString>{};
      // The drawing function runs only when its page is painted, long after this loop. It
      // therefore holds copies of the texts, columns and height, and refers only to the frame,
      // which lives on.
      flow_.add({line, [=, &frame = frame_](QPainter& painter, double top) {
                   pair(painter, leftColumns, top, line, l);
                   pair(painter, rightColumns, top, line, r);
                 }});
    }
  }

  // Sets pen and font for the label and again for the value, so the result does not depend on what
  // the previous block left in the painter.
  static void pair(QPainter& painter, const ColumnSet& columns, double top, double height,
                   const std::pair<QString, QString>& labelled) {
    painter.setPen(kLabelColour);
    painter.setFont(reportFont(kLabelPoints, true));
    paintCut(painter, columns.cell(0, top, height), labelled.first);
    painter.setPen(Qt::black);
    painter.setFont(reportFont(kValuePoints));
    paintCut(painter, columns.cell(1, top, height), labelled.second);
  }

  void addNotes(const QString& notes) {
    const double left = body_.left();
    const double width = body_.width();
    // The height includes 2 mm of space above the caption. The drawing function skips the same 2
    // mm, so the two figures have to be changed together.
    const double label = lineHeight(reportFont(kLabelPoints, true), frame_.device()) + frame_.mm(2);
    flow_.add({label,
               [=, &frame = frame_](QPainter& painter, double top) {
                 painter.setPen(kLabelColour);
                 painter.setFont(reportFont(kLabelPoints, true));
                 paintCut(painter, QRectF(left, top + frame.mm(2), width, label - frame.mm(2)),
                          QStringLiteral("Appliance Notes / Comments"));
               },
               -1, true});
    const QFont font = reportFont(kValuePoints);
    const double line = lineHeight(reportFont(kValuePoints, false), frame_.device());
    // Empty notes still give one line, "None", so the caption has something to stand above.
    const QStringList lines = notes.isEmpty() ? QStringList{QStringLiteral("None")}
                                              : wrappedLines(notes, font, frame_.device(), width);
    // Each wrapped line is a block of its own, which lets long notes break between lines at the
    // end of a page.
    for (const QString& text : lines) {
      flow_.add({line, [=, &frame = frame_](QPainter& painter, double top) {
                   painter.setPen(Qt::black);
                   painter.setFont(font);
                   paintCut(painter, QRectF(left, top, width, line), text);
                 }});
    }
  }

  void addHistory(const std::vector<TestDetails>& tests) {
    const double left = body_.left();
    const double width = body_.width();
    const double title =
        lineHeight(reportFont(kSectionPoints, true), frame_.device()) + frame_.mm(5);
    flow_.add({title,
               [=, &frame = frame_](QPainter& painter, double top) {
                 painter.setFont(reportFont(kSectionPoints, true));
                 paintCut(painter, QRectF(left, top + frame.mm(4), width, title - frame.mm(4)),
                          QStringLiteral("Test History (newest first)"));
               },
               -1, true});
    const ColumnSet columns(historyColumns(), left, width, frame_.mm(1.2));
    const double row = lineHeight(reportFont(kTestPoints, false), frame_.device()) + frame_.mm(1);
    const double captions =
        lineHeight(reportFont(kTestPoints, true), frame_.device()) + frame_.mm(1.5);
    // The caption block is 1.5 mm higher than its text line. The captions are given all but the
    // last 1 mm, and the rule is drawn in the middle of that strip, 0.5 mm above the block's lower
    // edge.
    const double rule = frame_.mm(0.2);
    const FlowBlock heading{captions, [=, &frame = frame_](QPainter& painter, double top) {
                              painter.setFont(tableFont(kTestPoints, true));
                              columns.paintCaptions(painter, top, captions - frame.mm(1));
                              QPen pen(Qt::black);
                              pen.setWidthF(rule);
                              painter.setPen(pen);
                              painter.drawLine(
                                  QPointF(left, top + captions - frame.mm(0.5)),
                                  QPointF(left + width, top + captions - frame.mm(0.5)));
                            }};
    // The heading is used twice: as a block in its own right, kept with the row after it, and
    // unchanged as the heading of the section. The number that addSection returns goes with the
    // rows below and ties them to it.
    FlowBlock firstHeading = heading;
    firstHeading.keepWithNext = true;
    flow_.add(firstHeading);
    const int section = flow_.addSection(heading);
    if (tests.empty()) {
      // An appliance without tests still gets the title and captions, followed by this one line.
      // The block is 1 mm higher than a row because the text starts 1 mm down.
      flow_.add({row + frame_.mm(1),
                 [=, &frame = frame_](QPainter& painter, double top) {
                   painter.setFont(reportFont(kValuePoints, true));
                   paintCut(painter, QRectF(left, top + frame.mm(1), width, row),
                            QStringLiteral("No tests recorded"));
                 },
                 section});
      return;
    }
    QFont commentFont = reportFont(kCommentPoints);
    commentFont.setItalic(true);
    const double commentLine = lineHeight(reportFont(kCommentPoints, false), frame_.device());
    // Only the left edge of the date column is wanted, so top and height can be zero. Comments
    // start there and leave the "Latest" column free.
    const double indent = columns.cell(1, 0, 0).left();
    for (const TestDetails& test : tests) {
      QStringList values{test.latest ? QStringLiteral("Latest") : QString(), test.date, test.refNo};
      for (const QString& result : test.results) values << result;
      values << test.tester << test.period << test.renew;
      // Copied out so that the drawing function holds a plain flag and not the whole test.
      const bool latest = test.latest;
      flow_.add({row,
                 [=, &frame = frame_](QPainter& painter, double top) {
                   // The shade has to be painted before the texts, or it would cover them. The
                   // latest test is also set in bold.
                   if (latest) painter.fillRect(QRectF(left, top, width, row), kLatestShade);
                   painter.setPen(Qt::black);
                   painter.setFont(tableFont(kTestPoints, latest));
                   columns.paintValues(painter, top, row, values);
                 },
                 section});
      if (!test.comments.isEmpty()) {
        // The prefix is added before wrapping so that it counts towards the first line. The width
        // runs from the indent to the right edge: with left 100, width 1800 and indent 220 it is
        // 1680.
        const QStringList lines = wrappedLines(QStringLiteral("Comments: ") + test.comments,
                                               commentFont, frame_.device(), left + width - indent);
        for (const QString& text : lines) {
          flow_.add({commentLine,
                     [=, &frame = frame_](QPainter& painter, double top) {
                       painter.setPen(kLabelColour);
                       painter.setFont(commentFont);
                       paintCut(painter, QRectF(indent, top, left + width - indent, commentLine),
                                text);
                     },
                     section});
        }
      }
      // A strip of 0.8 mm closes each test, with a thin grey line through its middle at 0.4 mm.
      flow_.add({frame_.mm(0.8),
                 [=, &frame = frame_](QPainter& painter, double top) {
                   QPen pen(QColor(190, 190, 190));
                   pen.setWidthF(frame.mm(0.1));
                   painter.setPen(pen);
                   painter.drawLine(QPointF(left, top + frame.mm(0.4)),
                                    QPointF(left + width, top + frame.mm(0.4)));
                 },
                 section});
    }
  }

  // Members are initialised in the order of declaration, and flow_ takes its height from body_, so
  // body_ must stay above it.
  const PageFrame& frame_;
  QRectF body_;
  ReportFlow flow_;
};

}  // namespace

// Takes the values as text at this moment; later changes to the table's record do not reach the
// report.
ApplianceDetails ApplianceDetails::of(const engine::Table& assets) {
  ApplianceDetails a;
  a.number = shownText(assets, f::CODE);
  a.description = shownText(assets, f::DESCRIP);
  a.serialNo = shownText(assets, f::SERIALNO);
  a.manufacturer = shownText(assets, f::MANUFACT);
  a.supplier = shownText(assets, f::SUPPLIER);
  a.acquired = common::formatDate(assets.date(f::ACQUIRED));
  a.scrapped = common::formatDate(assets.date(f::SCRAPPED));
  a.insulation = shownText(assets, f::INSULATION);
  a.voltage = shownText(assets, f::VOLTAGE);
  a.rating = shownText(assets, f::RATING);
  // A table without a reference field is accepted, and the reference is then left empty.
  if (assets.hasField(f::REFNO)) a.refNo = shownText(assets, f::REFNO);
  a.notes = readableComments(assets, f::COMMENTS);
  return a;
}

// Goes through the copy in the order the caller has set, which becomes the order of the printed
// rows, and leaves the copy at its end. Rows marked as deleted are passed over.
std::vector<TestDetails> testHistory(engine::Table& copy) {
  std::vector<TestDetails> tests;
  for (copy.goTop(); !copy.eof(); copy.skip()) {
    if (copy.deleted()) continue;
    const bool flagged = copy.logical(f::FLAG);
    const engine::Date date = copy.date(f::EDATE);
    // A row without a date is left out unless it is flagged; a flagged one is still printed as the
    // latest, whatever its date.
    if (date.isEmpty() && !flagged) continue;
    TestDetails test;
    test.date = common::formatDate(date);
    test.refNo = shownText(copy, f::REFNO);
    // The sequence must agree with the six result columns of historyColumns, and the list needs an
    // entry for each element of test.results, whose size drives the loop.
    const char* const results[] = {f::VISUALTEST, f::EARTHBOND, f::CONTINUITY,
                                   f::INSULATION, f::OPERATION, f::OTHER};
    for (std::size_t i = 0; i < test.results.size(); ++i) {
      test.results[i] = shownText(copy, results[i]);
    }
    test.tester = shownText(copy, f::WORKER);
    // The cast drops any fraction, so a stored 12 is printed as "12" with no decimals.
    test.period = QString::number(static_cast<long long>(copy.number(f::PERIOD)));
    test.renew = common::formatDate(copy.date(f::RENEW));
    test.comments = readableComments(copy, f::COMMENTS);
    test.latest = flagged;
    tests.push_back(std::move(test));
  }
  return tests;
}

AssetReport::AssetReport(ReportHeading heading, ApplianceDetails appliance,
                         std::vector<TestDetails> tests, engine::Date printed)
    : heading_(std::move(heading)),
      appliance_(std::move(appliance)),
      tests_(std::move(tests)),
      printed_(printed) {}

void AssetReport::paint(QPainter& painter, QPrinter& printer) {
  // Everything is measured anew for the printer passed in, so each call fits its own page
  // geometry. The frame is declared before the layout that refers to it.
  const PageFrame frame(printer, heading_, printed_);
  const AssetFlow layout(frame, appliance_, tests_);
  const int pages = layout.flow().pageCount();
  for (int page = 0; page < pages; ++page) {
    // The printer starts out on a fresh page, so a new one is asked for only between pages: three
    // pages need two calls. Without the test the report would begin with a blank sheet.
    if (page > 0) printer.newPage();
    frame.paint(painter, page + 1, pages);
    layout.flow().paintPage(painter, page, frame.body().top());
  }
}

void PRNASSDETAIL(common::RunState& state, store::DataFolder& folder,
                  const forms::RegisterTables& tables, QWidget* parent) {
  const ApplianceDetails appliance = ApplianceDetails::of(tables.assets);
  std::unique_ptr<engine::Table> copy =
      store::DataFolder(state.tempdir).openReadOnly(store::TMPEVENT);
  copy->setOrder(store::TMPEVENT);
  const QStringList details{
      QStringLiteral("Asset No. %1 \u2013 %2").arg(appliance.number, appliance.description)};
  AssetReport report(
      projectHeading(state, folder, QStringLiteral("Appliance Test Record"), details), appliance,
      testHistory(*copy), common::clock().today());
  // The rows were read by testHistory while the report was being built, so the copy can be closed
  // here. It is then not held open for as long as the preview is on the screen.
  copy.reset();
  forms::previewReport(report, parent);
}

}  // namespace voltrell::reports
