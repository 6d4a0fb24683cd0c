// The register's preview button previews PRNASSDETAIL for the current appliance: its details
// and notes as read, its tests newest first with the newest marked Latest, each test's
// comments, "No tests recorded" for an appliance without tests, and a long history continued
// on a second page under the column captions.
#include "reports/asset_report.h"

#include <QPushButton>
#include <QTest>
#include <memory>

#include "common/clock.h"
#include "common/date_text.h"
#include "common/run_state.h"
#include "forms/end_of_program.h"
#include "forms/navigator.h"
#include "forms/paged_grid.h"
#include "forms/paged_grid_model.h"
#include "forms/service_registry.h"
#include "forms/testing/scripted_services.h"
#include "forms/testing/widget_lookup.h"
#include "register/windows/register_window.h"
#include "reports/report_test_support.h"
#include "store/conversions.h"

using namespace voltrell;
using namespace voltrell::reports::testing;
using forms::child;
namespace f = store::fields;

// Builds a small register in a temporary project, presses the register window's preview button and
// reads back the text of the resulting PDF. addRegister stores the appliances and tests, and
// previewOf runs the whole path from window to PDF text, with a scripted preview service keeping
// the rendered files. init makes the database, folder and service anew for each test, and cleanup
// first lets go of what depends on them. The last test goes round the window: it builds reports
// from plain values and varies the length of the notes to move the page break.
class AssetReportTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<projects::testing::ProjectDatabase> db_;
  std::unique_ptr<QTemporaryDir> temp_;
  std::unique_ptr<store::DataFolder> folder_;
  std::unique_ptr<forms::ScriptedPreview> preview_;
  // Refers to *preview_, so it is declared after it and destroyed before it.
  std::unique_ptr<forms::ScopedService<forms::PreviewService>> scope_;
  common::RunState state_;
  forms::Navigator windows_;

  // Kettle (1) with notes and three tests, toaster (2) without tests.
  void addRegister() {
    auto assets = db_->open(store::POPASSET);
    // The notes are stored with markers: %/Q% has to come back as a quotation mark, so the page
    // shows Kitchen "B", and the other markers must leave no %/ behind.
    assets->append({{f::CODE, number10(1)},
                    {f::DESCRIP, padded("KETTLE", 30)},
                    {f::SERIALNO, padded("K-77", 30)},
                    {f::MANUFACT, padded("ACME", 30)},
                    {f::SUPPLIER, padded("CURRYS", 30)},
                    {f::ACQUIRED, ymd(2020, 1, 15)},
                    {f::INSULATION, padded("CLASS I", 30)},
                    {f::VOLTAGE, padded("230V", 30)},
                    {f::RATING, padded("13A", 30)},
                    {f::REFNO, padded("      0003", 10)},
                    {f::COMMENTS, std::string("Kitchen %/Q%B%/Q%%/C%%/N%Second line%/C%%/N%")}});
    assets->append({{f::CODE, number10(2)},
                    {f::DESCRIP, padded("TOASTER", 30)},
                    {f::SERIALNO, padded("T-1", 30)},
                    {f::MANUFACT, padded("BREVILLE", 30)}});
    // The years go in as 2022, 2024, 2023, so neither the record order nor its reverse gives
    // newest first.
    auto events = db_->open(store::POPEVENT);
    addTest(*events, {.asset = 1,
                      .edate = ymd(2022, 3, 1),
                      .renew = ymd(2023, 3, 1),
                      .refno = "      0001",
                      .worker = "JO"});
    addTest(*events, {.asset = 1,
                      .edate = ymd(2024, 3, 1),
                      .renew = ymd(2025, 3, 1),
                      .refno = "      0003",
                      .worker = "SAM",
                      .comments = "Replaced fuse%/C%%/N%"});
    addTest(*events, {.asset = 1,
                      .edate = ymd(2023, 3, 1),
                      .renew = ymd(2024, 3, 1),
                      .refno = "      0002",
                      .worker = "KIM",
                      .visual = "FAIL"});
  }

  // Opens the register, makes the appliance numbered `code` current and presses the preview
  // button; the text of the PDF it rendered.
  QString previewOf(int code) {
    registers::RegisterWindow window(state_, *folder_, windows_, nullptr);
    window.show();
    // An empty result means that the window did not appear, the button was disabled or nothing was
    // rendered; a caller that looks for printed text then fails.
    if (!QTest::qWaitForWindowExposed(&window)) return {};
    auto* grid = child<forms::PagedGrid>(window, "Grid1");
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
      // Making a row current also moves the model's table to that record, which is why the code is
      // read from the table. Without a match the last row would stay current, so `code` must be a
      // number that addRegister stored.
      grid->setCurrentIndex(grid->model()->index(row, 0));
      if (grid->gridModel()->table().text(f::CODE) == number10(code)) break;
    }
    auto* button = child<QPushButton>(window, "PrintBtn");
    if (!button->isEnabled()) return {};
    QTest::mouseClick(button, Qt::LeftButton);
    if (preview_->pdfFiles().isEmpty()) return {};
    return pdfText(preview_->pdfFiles().last());
  }

 private slots:
  void init() {
    forms::clearEndRequest();
    common::setDateOrderInForce(common::DateOrder::British);
    db_ = std::make_unique<projects::testing::ProjectDatabase>();
    db_->addHeader("P7", "WORKSHOP");
    temp_ = std::make_unique<QTemporaryDir>();
    state_ = common::RunState();
    state_.datalocation = db_->folder();
    state_.tempdir = temp_->path() + QLatin1Char('/');
    // The project is padded to ten characters here, while the heading is expected as Project P7
    // without the padding.
    state_.project = QStringLiteral("P7        ");
    state_.projtitle = QStringLiteral("WORKSHOP");
    folder_ = std::make_unique<store::DataFolder>(db_->folder());
    preview_ = std::make_unique<forms::ScriptedPreview>(temp_->path());
    scope_ = std::make_unique<forms::ScopedService<forms::PreviewService>>(*preview_);
    windows_ = {};
    windows_.assetPreview = reports::PRNASSDETAIL;
  }
  void cleanup() {
    // The folder goes before init replaces db_, and the scope before init replaces preview_, which
    // it refers to.
    folder_.reset();
    scope_.reset();
    forms::clearEndRequest();
  }

  void previewsTheCurrentApplianceWithItsHistoryNewestFirst() {
    addRegister();
    const QString text = previewOf(1);
    QCOMPARE(preview_->reports(), QStringList{QStringLiteral("PRNASSDETAIL")});
    QCOMPARE(state_.assetno, QString::fromStdString(number10(1)));
    for (const char* expected :
         {"Project P7 \u2013 WORKSHOP", "Appliance Test Record", "Asset No. 1 \u2013 KETTLE",
          "K-77", "ACME", "CURRYS", "15/01/2020", "CLASS I", "230V", "13A", "0003", "Kitchen \"B\"",
          "Second line", "Comments: Replaced fuse", "Page 1 of 1"}) {
      QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    }
    QVERIFY(!text.contains(QStringLiteral("%/")));
    // The blanks around the names keep a short one such as JO from matching inside another word.
    // As newest is at least 0 and each position is larger than the one before, the chain also
    // proves that all three were found.
    const qsizetype newest = text.indexOf(QStringLiteral(" SAM "));
    const qsizetype middle = text.indexOf(QStringLiteral(" KIM "));
    const qsizetype oldest = text.indexOf(QStringLiteral(" JO "));
    QVERIFY(newest >= 0 && newest < middle && middle < oldest);
    QCOMPARE(text.count(QStringLiteral("Latest")), 1);
    // The cut starts at the line break before Latest, so section 0 is empty and section 1 is the
    // line that holds the mark. It has to be SAM's, the test of 2024.
    const QString latestLine =
        text.mid(text.lastIndexOf(QLatin1Char('\n'), text.indexOf(QStringLiteral("Latest"))), 200)
            .section(QLatin1Char('\n'), 1, 1);
    QVERIFY2(latestLine.contains(QStringLiteral("SAM")), qPrintable(latestLine));
  }

  void anApplianceWithoutTestsPrintsNoTestsRecorded() {
    addRegister();
    const QString text = previewOf(2);
    QVERIFY2(text.contains(QStringLiteral("No tests recorded")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("BREVILLE")));
    QVERIFY(!text.contains(QStringLiteral("Latest")));
  }

  void aLongHistoryContinuesUnderTheCaptionsOnTheNextPage() {
    addRegister();
    {
      auto events = db_->open(store::POPEVENT);
      // Seventy tests, 1950 to 2019, each with a worker of its own such as T1987, so that a single
      // row can be counted in the text.
      for (int year = 1950; year < 2020; ++year) {
        addTest(*events, {.asset = 2,
                          .edate = ymd(year, 6, 1),
                          .renew = ymd(year + 1, 6, 1),
                          .worker = "T" + std::to_string(year)});
      }
    }
    previewOf(2);
    const QStringList pages = pdfPages(preview_->pdfFiles().last());
    QVERIFY(pages.size() >= 2);
    for (int i = 0; i < pages.size(); ++i) {
      QVERIFY(pages[i].contains(QStringLiteral("Page %1 of %2").arg(i + 1).arg(pages.size())));
      QVERIFY(pages[i].contains(QStringLiteral("Earth Bond")));
      QVERIFY(pages[i].contains(QStringLiteral("TOASTER")));
    }
    const QString all = pages.join(QString());
    for (int year = 1950; year < 2020; ++year) {
      // Exactly one: a row lost at a page break would give 0, and one printed on both pages would
      // give 2.
      QCOMPARE(all.count(QStringLiteral("T%1").arg(year)), 1);
    }
    QVERIFY(all.indexOf(QStringLiteral("T2019")) < all.indexOf(QStringLiteral("T1950")));
  }

  // Whatever the length of the notes, a heading never ends a page: the notes' caption stays
  // with their first line, the history's title with its captions and these with the first test.
  void headingsStayWithWhatFollowsThem() {
    QTemporaryDir folder;
    const reports::ReportHeading heading{
        QImage(), QStringLiteral("Project P7"), QStringLiteral("Appliance Test Record"), {}};
    // There is a single test, so the captions can be followed only by TESTER ONE.
    reports::TestDetails test{QStringLiteral("01/03/2024"),
                              QStringLiteral("0001"),
                              QStringLiteral("TESTER ONE"),
                              QStringLiteral("12"),
                              QStringLiteral("01/03/2025"),
                              QString(),
                              {},
                              true};
    // Each extra line of notes pushes the history further down, so over the 36 lengths the page
    // break falls at different places around the headings.
    for (int lines = 40; lines <= 75; ++lines) {
      reports::ApplianceDetails appliance;
      appliance.number = QStringLiteral("1");
      QStringList notes;
      for (int i = 1; i <= lines; ++i) notes << QStringLiteral("note line %1").arg(i);
      appliance.notes = notes.join(QLatin1Char('\n'));
      reports::AssetReport report(heading, appliance, {test}, ymd(2024, 3, 13));
      const QString pdf = folder.filePath(QStringLiteral("notes.pdf"));
      forms::renderToPdf(report, pdf);
      for (const QString& page : pdfPages(pdf)) {
        if (page.contains(QStringLiteral("Appliance Notes / Comments"))) {
          QVERIFY2(page.contains(QStringLiteral("note line 1\n")), qPrintable(page));
        }
        // This check and the next form a chain: the title needs the captions on its page, and the
        // captions need the test.
        if (page.contains(QStringLiteral("Test History"))) {
          QVERIFY2(page.contains(QStringLiteral("Earth Bond")), qPrintable(page));
        }
        if (page.contains(QStringLiteral("Earth Bond"))) {
          QVERIFY2(page.contains(QStringLiteral("TESTER ONE")), qPrintable(page));
        }
      }
    }
  }
};

QTEST_MAIN(AssetReportTest)
#include "asset_report_test.moc"
