// The appliance register's own steps through its grid model and procedures, on a register of
// 100,000 appliances and 500,000 tests: opening (tables, model, first page, test summary),
// moving to the last row and back, each find keystroke, each change of order and filling the
// test summary; each against a target of 20 ms. Then the heap that the same steps use on a
// register of 1,000,000 appliances, against 64 MiB. Run by hand: build/bench/register_bench.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "engine/table.h"
#include "forms/paged_grid_model.h"
#include "register/asset_events.h"
#include "register/asset_find.h"
#include "register/register_orders.h"
#include "register_generator.h"
#include "store/conversions.h"
#include "store/data_folder.h"
#include "store/schema.h"

namespace {

using voltrell::engine::Table;
namespace f = voltrell::store::fields;
namespace registers = voltrell::registers;
using voltrell::bench::descriptionOf;
using voltrell::bench::number10;
using voltrell::bench::registerMadeApart;

constexpr int kAppliances = 100000;
constexpr int kTestsEach = 5;
constexpr int kMemoryAppliances = 1000000;
constexpr int kPageRows = 30;
constexpr double kTargetMs = 20;
constexpr double kMemoryLimitMiB = 64;

std::vector<voltrell::forms::GridColumn> registerColumns() {
  return {{QStringLiteral("Reg. Ref No."), QStringLiteral("REFNO"), true, {}},
          {QStringLiteral("Serial No."), QStringLiteral("SERIALNO"), true, {}},
          {QStringLiteral("Description"), QStringLiteral("DESCRIP"), true, {}},
          {QStringLiteral("Maker"), QStringLiteral("MANUFACT"), false, {}},
          {QStringLiteral("Date Purchased"), QStringLiteral("ACQUIRED"), false, {}},
          {QStringLiteral("Date Scrapped"), QStringLiteral("SCRAPPED"), false, {}},
          {QStringLiteral("Supplier"), QStringLiteral("SUPPLIER"), false, {}}};
}

// The register as its window holds it: both tables open shared, the grid's model on a page.
struct OpenRegister {
  // Builds the window's state in the order its parts need. The initialisers open both tables from
  // data; the body then chooses the order before goTop, so the current record is the first in that
  // order when the model is made and when the summary reads its code.
  explicit OpenRegister(const std::filesystem::path& folder)
      : data(QString::fromStdString(folder.string())),
        assets(data.open(voltrell::store::POPASSET)),
        events(data.open(voltrell::store::POPEVENT)) {
    assets->setOrder(voltrell::store::POPASS2);
    assets->goTop();
    model = std::make_unique<voltrell::forms::PagedGridModel>(*assets, registerColumns());
    model->setPageRows(kPageRows);
    summary = registers::GETASSETEVENTS(*events, assets->text(f::CODE));
  }
  // What the window does after the list moved: highlight the current row, fill the summary.
  void showCurrent() {
    benchmark::DoNotOptimize(model->showCurrentRecord());
    // At end of file there is no current record to take a code from, so the summary becomes empty
    // without a lookup.
    summary = assets->eof() ? QString() : registers::GETASSETEVENTS(*events, assets->text(f::CODE));
  }
  // Members are destroyed in reverse order of declaration, so the model, built on *assets, goes
  // before the tables, and the tables before the folder that opened them. Keep this order when
  // adding members.
  voltrell::store::DataFolder data;
  std::unique_ptr<Table> assets;
  std::unique_ptr<Table> events;
  std::unique_ptr<voltrell::forms::PagedGridModel> model;
  QString summary;
};

// The first call makes the register and later calls return the same folder. The benchmarks reach
// it before their timing loops, directly or through openLargeRegister, so making it is not
// measured.
const std::filesystem::path& largeRegister() {
  static const std::filesystem::path folder =
      registerMadeApart("register", kAppliances, kTestsEach);
  return folder;
}

// One open register shared by four of the steps. Its current record, order and page carry over
// from one step to the next.
OpenRegister& openLargeRegister() {
  static OpenRegister open(largeRegister());
  return open;
}

// The keystrokes of typing appliance 54321's description, one prefix each.
std::vector<QString> keystrokes() {
  std::vector<QString> typed;
  // 54321 % 14 is 1, which picks DRILL, and 54321 * 7919 % 100000 is 67999, so the text is "DRILL
  // 67999" and its 11 characters give 11 prefixes, from "D" to the whole.
  const QString text = QString::fromStdString(descriptionOf(54321));
  for (qsizetype n = 1; n <= text.size(); ++n) typed.push_back(text.left(n));
  return typed;
}

void BM_Open(benchmark::State& state) {
  const std::filesystem::path& folder = largeRegister();
  for (auto _ : state) {
    // Constructed and destroyed inside the loop, so closing the register counts in the time as
    // well as opening it.
    OpenRegister open(folder);
    benchmark::DoNotOptimize(open.summary);
  }
}

void BM_LastRowAndBack(benchmark::State& state) {
  OpenRegister& open = openLargeRegister();
  for (auto _ : state) {
    open.model->showLast();
    open.model->makeRowCurrent(open.model->rowCount() - 1);
    open.showCurrent();
    open.model->showFirst();
    open.model->makeRowCurrent(0);
    open.showCurrent();
  }
}

void BM_FindKeystroke(benchmark::State& state) {
  OpenRegister& open = openLargeRegister();
  const std::vector<QString> typed = keystrokes();
  std::size_t next = 0;
  for (auto _ : state) {
    registers::findAsset(*open.assets, registers::RegisterOrder::Description, typed[next]);
    open.showCurrent();
    // After the whole description the next keystroke is its first letter again, so the mean mixes
    // short prefixes with long ones.
    next = (next + 1) % typed.size();
  }
}

void BM_ChangeOfOrder(benchmark::State& state) {
  OpenRegister& open = openLargeRegister();
  // No two neighbours are equal, the last and the first included, so after the first pass each
  // pass asks for an order other than the one before.
  const registers::RegisterOrder orders[] = {registers::RegisterOrder::SerialNumber,
                                             registers::RegisterOrder::Reference,
                                             registers::RegisterOrder::Description};
  std::size_t next = 0;
  for (auto _ : state) {
    registers::setOrderKeepingRecord(*open.assets, registers::tagOf(orders[next]));
    // The table changes order first, then the model reloads from it, and only then is the current
    // row highlighted.
    open.model->reload();
    open.showCurrent();
    next = (next + 1) % std::size(orders);
  }
}

void BM_TestSummary(benchmark::State& state) {
  OpenRegister& open = openLargeRegister();
  // The fixed seed gives the same sequence of appliances each time. 1 + random() % 100000 lies in
  // 1 to 100000, the numbers makeRegister gives out, so each lookup is for an appliance that
  // exists.
  std::mt19937 random(3);
  for (auto _ : state) {
    const int appliance = 1 + static_cast<int>(random() % kAppliances);
    benchmark::DoNotOptimize(registers::GETASSETEVENTS(*open.events, number10(appliance)));
  }
}

// Heap that the same steps use on a register of a million appliances.
void BM_MemoryAtAMillion(benchmark::State& state) {
  static const std::filesystem::path folder = registerMadeApart("million", kMemoryAppliances, 0);
  std::optional<voltrell::bench::MemoryWatch> watch;
  for (auto _ : state) {
    // A new watch for each pass, started before the register opens so that opening counts. The
    // optional lives outside the loop, so the last pass's watch is still there for the report.
    watch.emplace();
    OpenRegister open(folder);
    watch->sample();
    open.model->showLast();
    open.showCurrent();
    open.model->showFirst();
    watch->sample();
    for (const QString& typed : keystrokes()) {
      registers::findAsset(*open.assets, registers::RegisterOrder::Description, typed);
      open.showCurrent();
      watch->sample();
    }
    for (const char* tag :
         {voltrell::store::POPASS3, voltrell::store::POPASS4, voltrell::store::POPASS2}) {
      registers::setOrderKeepingRecord(*open.assets, tag);
      open.model->reload();
      open.showCurrent();
      watch->sample();
    }
    watch->stop();
  }
  watch->report(state, "register of 1,000,000 appliances", kMemoryLimitMiB);
}

// Prints each step's mean time against the target after the usual table.
class TargetReporter : public voltrell::bench::MeanReporter {
 public:
  void printVerdicts() const {
    std::printf("\nregister steps at %d appliances and %d tests, mean per step [target]\n",
                kAppliances, kAppliances * kTestsEach);
    for (const auto& [name, ms] : meansMs()) {
      // rfind from position 0 is a prefix test; it leaves out memory_1M, which is judged by heap
      // and not by time.
      if (name.rfind("memory", 0) == 0) continue;
      std::printf("  %-20s %8.3f ms  [< %.0f ms] %s\n", name.c_str(), ms, kTargetMs,
                  ms < kTargetMs ? "met" : "NOT MET");
    }
  }
};

// Times by the wall clock, so waiting on files counts, and repeats for at least half a second so
// that short steps get a steadier mean.
void step(const char* name, void (*fn)(benchmark::State&)) {
  benchmark::RegisterBenchmark(name, fn)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond)
      ->MinTime(0.5);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  voltrell::engine::engineSettings().hideDeleted = true;
  step("open", BM_Open);
  step("last_row_and_back", BM_LastRowAndBack);
  step("find_keystroke", BM_FindKeystroke);
  step("change_of_order", BM_ChangeOfOrder);
  step("test_summary", BM_TestSummary);
  voltrell::bench::phase("memory_1M", BM_MemoryAtAMillion);

  benchmark::Initialize(&argc, argv);
  TargetReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The reporter gathers the means during the run, so the verdicts come after it. They do not
  // change the exit status.
  reporter.printVerdicts();
  benchmark::Shutdown();
  return 0;
}
