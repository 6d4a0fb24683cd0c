// The renewal report rendered to PDF and read back: the rows due in [From, To) in next-test
// order, overdue rows marked, the heading with the range and the filters, the count, pages.
#include "reports/renewal_report.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <QTest>
#include <memory>

#include "common/clock.h"
#include "common/run_state.h"
#include "forms/service_registry.h"
#include "forms/testing/scripted_services.h"
#include "reports/report_test_support.h"

using namespace voltrell;
using namespace voltrell::reports;
using namespace voltrell::reports::testing;

// Renders renewal reports to PDF and checks the text, pages and images read back from it. Some
// tests build a RenewalReport directly and pass it kToday; others go through PRNALLASSET and take
// the file from a scripted preview service. Either way the rows come from a copy of extracted
// tests made through ReportFixture, and the descriptions from the appliance table. The range cases
// share one fixture that they only read, and tests that need other records build their own. The
// metatype declaration lets dates serve as columns of test data.
Q_DECLARE_METATYPE(voltrell::engine::Date)

namespace {

// A fixed date, so what counts as overdue does not change with the day the tests are run.
const engine::Date kToday = ymd(2024, 3, 13);

// Lines of the text that hold `needle`.
QStringList linesWith(const QString& text, const QString& needle) {
  // Whole lines are returned, so a caller can count the rows with a mark and check what else
  // stands beside it.
  QStringList found;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    if (line.contains(needle)) found << line;
  }
  return found;
}

// The appliance numbers of "APPLIANCE n" in the order they are printed, joined by commas.
QString printedOrder(const QString& text) {
  // The pattern is case-sensitive, so the total line "Appliances listed" is not taken for a row. A
  // text without appliances gives an empty string.
  static const QRegularExpression appliance(QStringLiteral("APPLIANCE (\\d+)"));
  QStringList order;
  for (auto match = appliance.globalMatch(text); match.hasNext();) {
    order << match.next().captured(1);
  }
  return order.join(QLatin1Char(','));
}

ReportHeading plainHeading() {
  return {QImage(), QStringLiteral("Project P1"), QStringLiteral("Renewal Due"), {}};
}

}  // namespace

class RenewalReportTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ReportFixture> bounds_;

 private slots:
  // Appliance n's next test: 1 none, 2 on 29/02/2024, 3 on 01/03/2024, 4 on 31/03/2024,
  // 5 on 01/04/2024, 6 on 01/04/2024 (same day: number order), 7 on 01/01/2030.
  void initTestCase() {
    bounds_ = std::make_unique<ReportFixture>();
    const engine::Date renew[] = {{},
                                  ymd(2024, 2, 29),
                                  ymd(2024, 3, 1),
                                  ymd(2024, 3, 31),
                                  ymd(2024, 4, 1),
                                  ymd(2024, 4, 1),
                                  ymd(2030, 1, 1)};
    auto copy = bounds_->makeCopy();
    // The records go in from 7 down to 1, so an order of 1 to 7 on paper has to come from sorting
    // and not from the record order.
    for (int code = 7; code >= 1; --code) {
      addAppliance(*bounds_->assets, {code, "APPLIANCE " + std::to_string(code), "S", "M"});
      addTest(*copy, {.asset = code, .edate = ymd(2023, 1, 1), .renew = renew[code - 1]});
    }
  }
  void cleanupTestCase() { bounds_.reset(); }

  // The logo of the project's header record heads every page; bytes that hold no picture
  // leave the heading without one.
  void theProjectLogoHeadsEveryPage_data() {
    QTest::addColumn<QByteArray>("logo");
    QTest::addColumn<int>("images");
    QImage picture(60, 20, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    // Two images, one for each of the two pages that sixty rows fill.
    QTest::newRow("picture") << png << 2;
    QTest::newRow("no picture") << QByteArray("not an image") << 0;
  }
  void theProjectLogoHeadsEveryPage() {
    QFETCH(QByteArray, logo);
    QFETCH(int, images);
    // This test has a fixture of its own, since a header with a logo and sixty more rows would
    // upset the shared one.
    ReportFixture fixture;
    fixture.database.addHeader("P9", "LAB");
    {
      // The inner block closes both tables before PRNALLASSET works on them through the folder and
      // the path.
      auto poppj = fixture.database.open(store::POPPJ);
      poppj->goTop();
      // toStdString keeps the full length, so zero bytes inside the PNG survive.
      poppj->replace(store::fields::LOGO, engine::Value(logo.toStdString()));
      auto copy = fixture.makeCopy();
      // No appliance records are added for these numbers; the second page shows that the rows are
      // printed all the same.
      for (int code = 1; code <= 60; ++code) {
        addTest(*copy, {.asset = code, .edate = ymd(2023, 1, 1), .renew = ymd(2024, 1, 1)});
      }
    }
    common::RunState state;
    state.project = QStringLiteral("P9        ");
    forms::ScriptedPreview preview(fixture.temp());
    const forms::ScopedService<forms::PreviewService> previewScope(preview);
    RenewalReportRequest request;
    request.tmpeventPath = fixture.copyPath();
    PRNALLASSET(state, fixture.folder, request, nullptr);
    QCOMPARE(pdfPages(preview.pdfFiles().at(0)).size(), 2);
    QCOMPARE(pdfImageCount(preview.pdfFiles().at(0)), images);
  }

  // An undated row counts only when both ends are open: To alone already leaves appliance 1 out.
  // With both ends set, 3 falls on From and is printed, while 5 and 6 fall on To and are not.
  void rowsWhoseNextTestLiesInTheRange_data() {
    QTest::addColumn<engine::Date>("from");
    QTest::addColumn<engine::Date>("to");
    QTest::addColumn<QString>("printed");
    QTest::newRow("both open: every row, undated first")
        << engine::Date() << engine::Date() << QStringLiteral("1,2,3,4,5,6,7");
    QTest::newRow("From included, To excluded")
        << ymd(2024, 3, 1) << ymd(2024, 4, 1) << QStringLiteral("3,4");
    QTest::newRow("From only") << ymd(2024, 4, 1) << engine::Date() << QStringLiteral("5,6,7");
    QTest::newRow("To only: an undated row is not due")
        << engine::Date() << ymd(2024, 3, 1) << QStringLiteral("2");
    QTest::newRow("nothing due") << ymd(2025, 1, 1) << ymd(2026, 1, 1) << QString();
  }
  void rowsWhoseNextTestLiesInTheRange() {
    QFETCH(engine::Date, from);
    QFETCH(engine::Date, to);
    QFETCH(QString, printed);
    auto rows = engine::Table::open(store::nativePath(bounds_->copyPath()));
    RenewalReport report(plainHeading(), *rows, *bounds_->assets, RenewalRange{from, to}, kToday);
    const QString text = renderedText(report, bounds_->pdf(QStringLiteral("bounds")));
    QCOMPARE(printedOrder(text), printed);
    // The empty case needs a branch of its own: splitting an empty string gives one empty part, so
    // the check would ask for a count of 1.
    QVERIFY(text.contains(
        printed.isEmpty()
            ? QStringLiteral("No appliance falls due in this range.")
            : QStringLiteral("Appliances listed: %1").arg(printed.split(QLatin1Char(',')).size())));
    QVERIFY(text.contains(QStringLiteral("Page 1 of 1")));
  }

  void longValuesAreCutWithinTheirColumns() {
    ReportFixture fixture;
    // Thirty times W is too wide for the columns, whereas MAKERX is short, stays whole and serves
    // to find the row.
    const std::string wide(30, 'W');
    addAppliance(*fixture.assets, {1, wide, wide, "MAKERX"});
    {
      auto copy = fixture.makeCopy();
      addTest(*copy, {.asset = 1,
                      .edate = ymd(2023, 1, 1),
                      .renew = ymd(2024, 1, 1),
                      .refno = "RRRRRRRRRR",
                      .worker = std::string(30, 'M'),
                      .visual = std::string(30, 'V')});
    }
    auto rows = engine::Table::open(store::nativePath(fixture.copyPath()));
    RenewalReport report(plainHeading(), *rows, *fixture.assets, {}, kToday);
    const QString text = renderedText(report, fixture.pdf(QStringLiteral("wide")));
    const QStringList first = linesWith(text, QStringLiteral("MAKERX"));
    // The pattern below needs the reference, description, serial number, maker and dates together
    // on this one line, so a wrapped row fails.
    QCOMPARE(first.size(), 1);
    // Each cut value ends in an ellipsis and stays a word of its own before the next column.
    static const QRegularExpression cutRow(QStringLiteral(
        "R+\u2026?\\s+W+\u2026\\s+W+\u2026\\s+MAKERX\\s+01/01/2023\\s+01/01/2024\\s+OVERDUE"));
    // The reference of ten letters may fit or be cut; the description and the serial number must
    // be cut. Blanks are demanded between the columns, so text that runs into its neighbour fails.
    QVERIFY2(cutRow.match(first[0]).hasMatch(), qPrintable(first[0]));
    QVERIFY(!text.contains(QString::fromStdString(wide)));
    static const QRegularExpression cutResults(QStringLiteral("V+\u2026\\s+PASS"));
    QVERIFY2(cutResults.match(text).hasMatch(), qPrintable(text));
  }

  // 2,000 appliances over many pages: the heading and the column captions on every page, each
  // appliance once in number order, the pages numbered "n of m" and the count on the last.
  void twoThousandAppliancesPaginate_data() {
    QTest::addColumn<int>("size");
    QTest::newRow("A4") << int(QPageSize::A4);
    QTest::newRow("Letter") << int(QPageSize::Letter);
  }
  void twoThousandAppliancesPaginate() {
    QFETCH(int, size);
    ReportFixture fixture;
    constexpr int kAppliances = 2000;
    {
      // The fixture's handle has to go before the table can be opened for exclusive use; it is
      // opened again once the batches are committed and the tables closed.
      fixture.assets.reset();
      auto assets = fixture.folder.open(store::POPASSET, engine::OpenMode::Exclusive);
      auto copy = fixture.makeCopy();
      // The batches are declared after their tables and so destroyed before them; both are
      // committed while the tables are still open.
      engine::AppendBatch assetBatch(*assets);
      engine::AppendBatch copyBatch(*copy);
      for (int code = 1; code <= kAppliances; ++code) {
        addAppliance(*assets, {code, "APPLIANCE " + std::to_string(code), "S", "M"});
        // The tests all fall due on the same day, so the appliance number alone decides the order.
        addTest(*copy, {.asset = code, .edate = ymd(2023, 6, 1), .renew = ymd(2024, 6, 1)});
      }
      assetBatch.commit();
      copyBatch.commit();
    }
    fixture.assets = fixture.folder.open(store::POPASSET);
    auto rows = engine::Table::open(store::nativePath(fixture.copyPath()));
    RenewalReport report(plainHeading(), *rows, *fixture.assets, {}, kToday);
    forms::renderToPdf(report, fixture.pdf(QStringLiteral("many")),
                       static_cast<QPageSize::PageSizeId>(size));
    const QStringList pages = pdfPages(fixture.pdf(QStringLiteral("many")));
    QVERIFY(pages.size() > 20);
    QStringList expected;
    for (int code = 1; code <= kAppliances; ++code) expected << QString::number(code);
    // Compared as one string, so an appliance missing, repeated or misplaced at a page break
    // fails. The order is by value: 1000 follows 999, not 100.
    QCOMPARE(printedOrder(pages.join(QString())), expected.join(QLatin1Char(',')));
    for (int i = 0; i < pages.size(); ++i) {
      QVERIFY(pages[i].contains(QStringLiteral("Renewal Due")));
      QVERIFY(pages[i].contains(QStringLiteral("Earth Bond")));
      QVERIFY(pages[i].contains(QStringLiteral("Page %1 of %2").arg(i + 1).arg(pages.size())));
    }
    QVERIFY(pages.last().contains(QStringLiteral("Appliances listed: 2000")));
    QCOMPARE(pages.join(QString()).count(QStringLiteral("Appliances listed:")), 1);
    // Every page but the last is full, and the paper is the one asked for.
    const auto rowsOn = [](const QString& page) { return printedOrder(page).count(u',') + 1; };
    // rowsOn counts the commas plus one: 4,5,6 has two commas and three rows. The loop runs from
    // the second page to the last but one, since the last page may be shorter.
    for (int i = 1; i + 1 < pages.size(); ++i) QCOMPARE(rowsOn(pages[i]), rowsOn(pages[0]));
    QVERIFY(rowsOn(pages.last()) <= rowsOn(pages[0]));
    QVERIFY(pdfPaper(fixture.pdf(QStringLiteral("many")))
                .contains(size == QPageSize::A4 ? QStringLiteral("A4") : QStringLiteral("letter")));
  }

  void rowsDueInTheRangeInNextTestOrderWithOverdueMarked() {
    // PRNALLASSET is given no date for today, so it comes from the clock; the manual one fixes
    // both the print date and the overdue mark.
    const common::ManualClock clock(kToday, 0);
    const common::ScopedClock scope(clock);
    ReportFixture fixture;
    fixture.database.addHeader("P100", "MAIN OFFICE");
    for (int code : {1, 2, 3, 4, 5}) {
      addAppliance(*fixture.assets, {code, "APPLIANCE " + std::to_string(code),
                                     "SER" + std::to_string(code), "MAKER"});
      // The record just added is still the current one, so the date goes to appliance 3.
      if (code == 3)
        fixture.assets->replace(store::fields::SCRAPPED, engine::Value(ymd(2024, 1, 31)));
    }
    {
      auto copy = fixture.makeCopy();
      // 5 is due before From, 4 on From, 2 and 3 on the same day (number order), 1 on To.
      addTest(*copy,
              {.asset = 1, .edate = ymd(2023, 4, 1), .renew = ymd(2024, 4, 1), .refno = "0001"});
      addTest(*copy,
              {.asset = 2, .edate = ymd(2023, 3, 20), .renew = ymd(2024, 3, 20), .refno = "0002"});
      addTest(*copy,
              {.asset = 3, .edate = ymd(2023, 3, 20), .renew = ymd(2024, 3, 20), .refno = "0003"});
      addTest(*copy,
              {.asset = 4, .edate = ymd(2023, 3, 1), .renew = ymd(2024, 3, 1), .refno = "0004"});
      addTest(*copy,
              {.asset = 5, .edate = ymd(2023, 2, 1), .renew = ymd(2024, 2, 29), .refno = "0005"});
    }
    common::RunState state;
    state.project = QStringLiteral("P100");
    state.projtitle = QStringLiteral("MAIN OFFICE");
    forms::ScriptedPreview preview(fixture.temp());
    const forms::ScopedService<forms::PreviewService> previewScope(preview);
    // The filter texts only describe the selection in the heading: none of the tests above is
    // given a comment about a fuse, yet three rows are printed.
    PRNALLASSET(state, fixture.folder,
                {fixture.copyPath(), ymd(2024, 3, 1), ymd(2024, 4, 1), QStringLiteral("FUSE"),
                 QStringLiteral("Contains"), QString(), QStringLiteral("Starts"), 5},
                nullptr);
    QCOMPARE(preview.reports(), QStringList{QStringLiteral("PRNALLASSET")});
    const QString text = pdfText(preview.pdfFiles().at(0));

    QVERIFY2(text.contains(QStringLiteral("Project P100")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("MAIN OFFICE")));
    QVERIFY(text.contains(QStringLiteral("Renewal Due")));
    QVERIFY(text.contains(QStringLiteral("From: 01/03/2024")));
    QVERIFY(text.contains(QStringLiteral("To: 01/04/2024")));
    QVERIFY(text.contains(QStringLiteral("Contains \u201cFUSE\u201d")));
    // An empty filter is printed as "any", although its option "Starts" is passed too.
    QVERIFY(text.contains(QStringLiteral("Ref. No.: any")));
    QVERIFY(text.contains(QStringLiteral("Page 1 of 1")));
    QVERIFY(text.contains(QStringLiteral("Printed 13/03/2024")));

    const QRegularExpression appliance(QStringLiteral("APPLIANCE (\\d)"));
    QStringList order;
    for (auto match = appliance.globalMatch(text); match.hasNext();)
      order << match.next().captured(1);
    QCOMPARE(order.join(QLatin1Char(',')), QStringLiteral("4,2,3"));
    // Appliance 4 was due on 1 March, before today's 13 March; the two due on 20 March are not
    // overdue yet.
    QCOMPARE(linesWith(text, QStringLiteral("OVERDUE")).size(), 1);
    QVERIFY(
        linesWith(text, QStringLiteral("OVERDUE")).at(0).contains(QStringLiteral("APPLIANCE 4")));
    // The scrapped appliance is marked on its results line, under its own line.
    const QStringList lines = text.split(u'\n');
    QCOMPARE(linesWith(text, QStringLiteral("SCRAPPED")).size(), 1);
    const qsizetype third = lines.indexOf(linesWith(text, QStringLiteral("APPLIANCE 3")).at(0));
    QVERIFY(lines.at(third + 1).contains(QStringLiteral("SCRAPPED")));
    // Appliance 5 was due on 29 February, but that lies before From, so it is in neither total.
    QVERIFY(text.contains(QStringLiteral("Appliances listed: 3")));
    QVERIFY(text.contains(QStringLiteral("Overdue: 1")));
  }
};

QTEST_MAIN(RenewalReportTest)
#include "renewal_report_test.moc"
