// The renewal report on a register of 100,000 appliances and 500,000 tests: the extraction of
// every appliance's latest test into TMPEVENT in the table's record order, as the report
// window walks it (target 0.5 s), then the report's first page:
// the row index over TMPEVENT and page 1 painted onto a PDF printer (target: 1 s for both
// steps together), and the heap and resident peak of each step against 64 MiB; last, for
// comparison, every page of that report written to a PDF file, as printing it does.
// Run by hand: build/bench/report_bench.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QPrinter>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "bench_support.h"
#include "engine/table.h"
#include "register_generator.h"
#include "reports/renewal_extraction.h"
#include "reports/renewal_report.h"
#include "store/conversions.h"
#include "store/data_folder.h"
#include "store/schema.h"

namespace {

using voltrell::engine::Table;
namespace reports = voltrell::reports;
namespace store = voltrell::store;

constexpr int kAppliances = 100000;
constexpr int kTestsEach = 5;
constexpr double kExtractionTargetMs = 500;
constexpr double kTotalTargetMs = 1000;
constexpr double kMemoryLimitMiB = 64;

const std::filesystem::path& largeRegister() {
  static const std::filesystem::path folder =
      voltrell::bench::registerMadeApart("register", kAppliances, kTestsEach);
  return folder;
}

QString tempFolder() {
  static const QString folder = [] {
    const std::filesystem::path path = voltrell::bench::scratchFolder() / "temp";
    std::filesystem::create_directories(path);
    return QString::fromStdString(path.string()) + QLatin1Char('/');
  }();
  return folder;
}

void BM_Extraction(benchmark::State& state) {
  const store::DataFolder data(QString::fromStdString(largeRegister().string()));
  std::unique_ptr<Table> assets = data.open(store::POPASSET);
  std::unique_ptr<Table> events = data.open(store::POPEVENT);
  std::optional<voltrell::bench::MemoryWatch> watch;
  int rows = 0;
  for (auto _ : state) {
    watch.emplace();
    rows = reports::extractLatestTests(tempFolder(), *assets, *events, {});
    watch->sample();
    watch->stop();
  }
  state.counters["rows"] = rows;
  watch->report(state, "extraction", kMemoryLimitMiB);
}

// The renewal report over the TMPEVENT that the extraction step left, as the window makes it.
struct ReportOverExtraction {
  explicit ReportOverExtraction(Table& assets)
      : rows(Table::open(store::nativePath(tempFolder() + QStringLiteral("TMPEVENT.DBF")))),
        report({QImage(), QStringLiteral("Project BENCH"), QStringLiteral("Renewal Due"), {}},
               *rows, assets, {}, voltrell::engine::Date::localToday()) {}
  std::unique_ptr<Table> rows;
  reports::RenewalReport report;
};

void BM_FirstPage(benchmark::State& state) {
  const store::DataFolder data(QString::fromStdString(largeRegister().string()));
  std::unique_ptr<Table> assets = data.openReadOnly(store::POPASSET);
  const QString pdf =
      QString::fromStdString((voltrell::bench::scratchFolder() / "first.pdf").string());
  std::optional<voltrell::bench::MemoryWatch> watch;
  int pages = 0;
  for (auto _ : state) {
    watch.emplace();
    ReportOverExtraction made(*assets);
    reports::RenewalReport& report = made.report;
    watch->sample();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QPainter painter(&printer);
    pages = report.pageCount(printer);
    report.paintPage(painter, printer, 0);
    watch->sample();
    painter.end();
    watch->stop();
  }
  state.counters["pages"] = pages;
  watch->report(state, "first page", kMemoryLimitMiB);
}

// Every page of the same report written to a PDF file, as printing or saving it does.
void BM_EveryPage(benchmark::State& state) {
  const store::DataFolder data(QString::fromStdString(largeRegister().string()));
  std::unique_ptr<Table> assets = data.openReadOnly(store::POPASSET);
  const QString pdf =
      QString::fromStdString((voltrell::bench::scratchFolder() / "every.pdf").string());
  std::optional<voltrell::bench::MemoryWatch> watch;
  for (auto _ : state) {
    watch.emplace();
    ReportOverExtraction made(*assets);
    reports::RenewalReport& report = made.report;
    voltrell::forms::renderToPdf(report, pdf);
    watch->sample();
    watch->stop();
  }
  watch->report(state, "every page", kMemoryLimitMiB);
}

// Prints one line: the mean time, and the verdict against the target when there is one; a
// step left out by a filter prints "not run" and no verdict.
void printStep(const char* what, std::optional<double> ms, std::optional<double> targetMs,
               const char* remark = "") {
  if (!ms) {
    std::printf("  %-26s not run\n", what);
  } else if (targetMs) {
    std::printf("  %-26s %8.1f ms  [< %.0f ms] %s\n", what, *ms, *targetMs,
                *ms < *targetMs ? "met" : "NOT MET");
  } else {
    std::printf("  %-26s %8.1f ms%s\n", what, *ms, remark);
  }
}

// Prints each step's mean time against its target after the usual table.
class TargetReporter : public voltrell::bench::MeanReporter {
 public:
  void printVerdicts() const {
    const std::optional<double> extraction = meanMs("extraction");
    const std::optional<double> firstPage = meanMs("first_page");
    std::printf("\nrenewal report at %d appliances and %d tests, mean [target]\n", kAppliances,
                kAppliances * kTestsEach);
    printStep("extraction", extraction, kExtractionTargetMs);
    printStep("first page", firstPage, std::nullopt);
    printStep("every page", meanMs("every_page"), std::nullopt,
              "  (printing or saving the whole report)");
    std::optional<double> total;
    if (extraction && firstPage) total = *extraction + *firstPage;
    printStep("extraction + first page", total, kTotalTargetMs);
  }
};

void step(const char* name, void (*fn)(benchmark::State&)) {
  benchmark::RegisterBenchmark(name, fn)->Iterations(3)->UseRealTime()->Unit(
      benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  voltrell::engine::engineSettings().hideDeleted = true;
  largeRegister();
  step("extraction", BM_Extraction);
  step("first_page", BM_FirstPage);
  voltrell::bench::phase("every_page", BM_EveryPage);

  benchmark::Initialize(&argc, argv);
  TargetReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printVerdicts();
  benchmark::Shutdown();
  return 0;
}
