// Renders the renewal report and the appliance report to PDF files on A4 and Letter, with a
// project logo, overdue rows, long values and a history of several tests, for a look at their
// pages (pdftoppm -png). Usage: report_layout_screens <folder>.
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <cstdio>

#include "common/clock.h"
#include "common/date_text.h"
#include "common/run_state.h"
#include "forms/navigator.h"
#include "reports/asset_report.h"
#include "reports/project_heading.h"
#include "reports/renewal_report.h"
#include "reports/report_test_support.h"
#include "store/conversions.h"

using namespace voltrell;
using namespace voltrell::reports;
using namespace voltrell::reports::testing;
namespace f = store::fields;

namespace {

// Seeds a fixture database with 90 appliances and a project header, then paints two report
// layouts, each onto A4 and Letter. Control runs straight through main: a fixed clock and a
// RunState are set up first, rows go into a TMPEVENT copy, and a report is built over that copy
// and rendered twice. The second report reuses the fixture with one more appliance and a fresh
// TMPEVENT. Nothing is compared with expected values; the output is four PDF files. Each block
// closes its table handle before the next step opens the same file.
QByteArray logoPng() {
  QImage logo(360, 120, QImage::Format_RGB32);
  logo.fill(QColor(20, 70, 140));
  QPainter painter(&logo);
  painter.setPen(Qt::white);
  painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 40, QFont::Bold));
  painter.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("ACME"));
  // Painting must end before the image is encoded, so that the painter no longer holds it.
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  logo.save(&buffer, "PNG");
  return bytes;
}

// Picked by code % 8, so code 1 gives DRILL and code 8 gives KETTLE. The lengths differ to vary
// the width of the description column.
const char* const kThings[] = {"KETTLE",
                               "DRILL",
                               "TOASTER",
                               "EXTENSION LEAD 4 WAY",
                               "MONITOR",
                               "DESK LAMP",
                               "PORTABLE HEATER 2KW",
                               "LAPTOP CHARGER"};

}  // namespace

int main(int argc, char** argv) {
  // Comes before the argument check because Qt removes its own options, such as -platform, from
  // argc and argv. It must also exist before logoPng draws text with a font.
  QApplication application(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: report_layout_screens <folder>\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(out);
  // Fixes today at 13 March 2024, so the same rows print alike on whatever day the program runs.
  // The clock is declared before the scope that refers to it and so outlives it.
  const common::ManualClock clock(ymd(2024, 3, 13), 0);
  const common::ScopedClock scope(clock);

  ReportFixture fixture;
  fixture.database.addHeader("P2024", "HEAD OFFICE AND WAREHOUSE, NORTH SITE");
  {
    auto poppj = fixture.database.open(store::POPPJ);
    poppj->goTop();
    // The PNG holds zero bytes; toStdString keeps the full length, where a plain C string would
    // end at the first one.
    poppj->replace(f::LOGO, engine::Value(logoPng().toStdString()));
  }
  common::RunState state;
  // Five characters and five blanks, the code at a width of ten.
  state.project = QStringLiteral("P2024     ");
  state.projtitle = QStringLiteral("HEAD OFFICE AND WAREHOUSE, NORTH SITE");
  state.tempdir = fixture.temp();
  {
    // The copy is open exclusively, so this block has to end before the report opens the same file
    // by its path.
    auto copy = fixture.makeCopy();
    for (int code = 1; code <= 90; ++code) {
      const std::string thing = kThings[code % std::size(kThings)];
      // Code 7 carries the long values: its description fills the 30 characters that padded
      // allows, and its serial number is made of wide letters.
      addAppliance(*fixture.assets, {code, code == 7 ? "INDUSTRIAL FLOOR POLISHER WITH" : thing,
                                     code == 7 ? "SN-WWWWWWWWWWWWWWWWWWWWWWWWWWWW"
                                               : "SN" + std::to_string(10000 + code),
                                     code % 3 ? "BOSCH" : "RUSSELL HOBBS"});
      // Codes 11, 31, 51 and 71 get a scrapped date. This must directly follow addAppliance, while
      // the new record is still the current one.
      if (code % 20 == 11) fixture.assets->replace(f::SCRAPPED, engine::Value(ymd(2024, 1, 5)));
      // Renewals fall in February, March or April 2024, on both sides of today. Code 30 gives 3
      // February, already past, and code 31 gives 4 March. Days stay within 1 to 28, so each date
      // exists in February too.
      addTest(*copy, {.asset = code,
                      .edate = ymd(2023, 2 + code % 3, 1 + code % 28),
                      .renew = ymd(2024, 2 + code % 3, 1 + code % 28),
                      .refno = "00" + std::to_string(10 + code),
                      .worker = code % 2 ? "J SMITH" : "A N OTHER-LONGNAME TESTER"});
    }
  }
  // No extraction runs here: the filter texts only feed the heading through renewalDetails, and
  // the two dates also form the RenewalRange below. The rows were written straight into the copy.
  const RenewalReportRequest request{fixture.copyPath(),
                                     ymd(2024, 3, 1),
                                     ymd(2024, 5, 1),
                                     QStringLiteral("FUSE"),
                                     QStringLiteral("Contains"),
                                     QStringLiteral("00"),
                                     QStringLiteral("Starts"),
                                     90};
  {
    auto rows = engine::Table::open(store::nativePath(fixture.copyPath()));
    RenewalReport report(projectHeading(state, fixture.folder, QStringLiteral("Renewal Due"),
                                        renewalDetails(request)),
                         *rows, *fixture.assets, RenewalRange{request.from, request.to},
                         clock.today());
    // One report object is rendered twice, so its paint has to start from the first row again on
    // the second call.
    forms::renderToPdf(report, out + QStringLiteral("/renewal-a4.pdf"), QPageSize::A4);
    forms::renderToPdf(report, out + QStringLiteral("/renewal-letter.pdf"), QPageSize::Letter);
  }

  // Added after the renewal report is rendered, under a code outside 1 to 90. Its reference 0107
  // is the one the loop below gives the 2024 test.
  fixture.assets->append({{f::CODE, number10(100)},
                          {f::DESCRIP, padded("PORTABLE HEATER 2KW", 30)},
                          {f::SERIALNO, padded("PH-2000-778812", 30)},
                          {f::MANUFACT, padded("DELONGHI", 30)},
                          {f::SUPPLIER, padded("ARGOS", 30)},
                          {f::ACQUIRED, ymd(2019, 11, 4)},
                          {f::INSULATION, padded("CLASS II", 30)},
                          {f::VOLTAGE, padded("230V AC", 30)},
                          {f::RATING, padded("2000W / 13A FUSE", 30)},
                          {f::REFNO, padded("      0107", 10)},
                          {f::COMMENTS, std::string("Kept in the store room%/C%%/N%Do not use "
                                                    "with an extension lead%/C%%/N%")}});
  {
    // Makes a fresh TMPEVENT, so the 90 renewal rows do not appear in the history of appliance
    // 100.
    auto copy = fixture.makeCopy();
    for (int year = 2019; year <= 2024; ++year) {
      // The reference grows with the year: 2019 gives 100 + 2019 - 2017 = 102, and 2024 gives 107.
      // Only 2021 fails and has comments, and only 2024 is flagged.
      addTest(*copy,
              {.asset = 100,
               .edate = ymd(year, 11, 4),
               .renew = ymd(year + 1, 11, 4),
               .refno = "      0" + std::to_string(100 + year - 2017),
               .worker = year % 2 ? "J SMITH" : "K PATEL",
               .visual = year == 2021 ? "FAIL" : "PASS",
               .comments = year == 2021 ? "Cracked plug replaced%/C%%/N%Retested the same day, "
                                          "passed%/C%%/N%"
                                        : "",
               .flag = year == 2024});
    }
  }
  {
    auto copy = store::DataFolder(fixture.temp()).openReadOnly(store::TMPEVENT);
    // Uses the descending tag that makeCopy created; without it the tests would come in the order
    // appended, 2019 first.
    copy->setOrder(store::TMPEVENT);
    // ApplianceDetails::of gets the table without a code, so assets must still stand on appliance
    // 100, appended last.
    AssetReport report(
        projectHeading(state, fixture.folder, QStringLiteral("Appliance Test Record"),
                       {QStringLiteral("Asset No. 100 \u2013 PORTABLE HEATER 2KW")}),
        ApplianceDetails::of(*fixture.assets), testHistory(*copy), clock.today());
    forms::renderToPdf(report, out + QStringLiteral("/appliance-a4.pdf"), QPageSize::A4);
    forms::renderToPdf(report, out + QStringLiteral("/appliance-letter.pdf"), QPageSize::Letter);
  }
  std::printf("written to %s\n", qPrintable(out));
  return 0;
}
