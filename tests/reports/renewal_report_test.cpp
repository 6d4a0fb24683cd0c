// The renewal report rendered to PDF and read back: the rows due in [From, To) in next-test
// order, overdue rows marked, the heading with the range and the filters, the count, pages.
#include "reports/renewal_report.h"

#include <QRegularExpression>
#include <QTest>

#include "common/clock.h"
#include "common/run_state.h"
#include "forms/service_registry.h"
#include "forms/testing/scripted_services.h"
#include "reports/report_test_support.h"

using namespace voltrell;
using namespace voltrell::reports;
using namespace voltrell::reports::testing;

namespace {

const engine::Date kToday = ymd(2024, 3, 13);

// Lines of the text that hold `needle`.
QStringList linesWith(const QString& text, const QString& needle) {
  QStringList found;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    if (line.contains(needle)) found << line;
  }
  return found;
}

}  // namespace

class RenewalReportTest : public QObject {
  Q_OBJECT

 private slots:
  void rowsDueInTheRangeInNextTestOrderWithOverdueMarked() {
    const common::ManualClock clock(kToday, 0);
    const common::ScopedClock scope(clock);
    ReportFixture fixture;
    fixture.database.addHeader("P100", "MAIN OFFICE");
    for (int code : {1, 2, 3, 4, 5}) {
      addAppliance(*fixture.assets, {code, "APPLIANCE " + std::to_string(code),
                                     "SER" + std::to_string(code), "MAKER"});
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
    QVERIFY(text.contains(QStringLiteral("Ref. No.: any")));
    QVERIFY(text.contains(QStringLiteral("Page 1 of 1")));
    QVERIFY(text.contains(QStringLiteral("Printed 13/03/2024")));

    const QRegularExpression appliance(QStringLiteral("APPLIANCE (\\d)"));
    QStringList order;
    for (auto match = appliance.globalMatch(text); match.hasNext();)
      order << match.next().captured(1);
    QCOMPARE(order.join(QLatin1Char(',')), QStringLiteral("4,2,3"));
    QCOMPARE(linesWith(text, QStringLiteral("OVERDUE")).size(), 1);
    QVERIFY(
        linesWith(text, QStringLiteral("OVERDUE")).at(0).contains(QStringLiteral("APPLIANCE 4")));
    QVERIFY(text.contains(QStringLiteral("Appliances listed: 3")));
    QVERIFY(text.contains(QStringLiteral("Overdue: 1")));
  }
};

QTEST_MAIN(RenewalReportTest)
#include "renewal_report_test.moc"
