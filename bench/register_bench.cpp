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
#include "store/conversions.h"
#include "store/data_folder.h"
#include "store/schema.h"

namespace {

using voltrell::engine::Table;
namespace f = voltrell::store::fields;
namespace registers = voltrell::registers;

constexpr int kAppliances = 100000;
constexpr int kTestsEach = 5;
constexpr int kMemoryAppliances = 1000000;
constexpr int kPageRows = 30;
constexpr int kChunk = 20000;
constexpr double kTargetMs = 20;
constexpr double kMemoryLimitMiB = 64;

const char* const kWords[] = {"KETTLE",  "DRILL",   "TOASTER", "LAMP",    "HEATER",
                              "MONITOR", "FAN",     "SAW",     "PRINTER", "RADIO",
                              "IRON",    "GRINDER", "VACUUM",  "CHARGER"};

std::string number10(int n) {
  const std::string digits = std::to_string(n);
  return std::string(10 - digits.size(), ' ') + digits;
}

std::string digits(std::mt19937& random, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>('0' + random() % 10);
  return text;
}

std::string descriptionOf(int n) {
  return std::string(kWords[static_cast<std::size_t>(n) % std::size(kWords)]) + " " +
         std::to_string(n * 7919 % 100000);
}

std::unique_ptr<Table> createWithTags(const voltrell::store::DataFolder& folder,
                                      const voltrell::store::TableDef& def) {
  std::unique_ptr<Table> table = folder.create(def);
  for (const voltrell::engine::TagSpec& tag : def.tags) table->createTag(tag);
  return table;
}

// POPASSET with `appliances` appliances and POPEVENT with `testsEach` tests for each.
void makeRegister(const std::filesystem::path& folder, int appliances, int testsEach) {
  std::filesystem::create_directories(folder);
  const voltrell::store::DataFolder data(QString::fromStdString(folder.string()));
  std::mt19937 random(7);
  std::unique_ptr<Table> assets = createWithTags(data, voltrell::store::popAsset());
  for (int start = 1; start <= appliances; start += kChunk) {
    voltrell::engine::AppendBatch batch(*assets);
    for (int n = start; n < start + kChunk && n <= appliances; ++n) {
      assets->append({{f::CODE, number10(n)},
                      {f::SERIALNO, "SN" + digits(random, 8)},
                      {f::DESCRIP, descriptionOf(n)},
                      {f::MANUFACT, std::string(kWords[random() % std::size(kWords)]) + " LTD"},
                      {f::SUPPLIER, "SUPPLIES " + digits(random, 2)},
                      {f::REFNO, "      " + digits(random, 4)}});
    }
    batch.commit();
  }
  std::unique_ptr<Table> events = createWithTags(data, voltrell::store::popEvent());
  const int tests = appliances * testsEach;
  for (int start = 0; start < tests; start += kChunk) {
    voltrell::engine::AppendBatch batch(*events);
    for (int n = start; n < start + kChunk && n < tests; ++n) {
      const int year = 2015 + n % testsEach;
      events->append(
          {{f::ASSETNO, number10(n / testsEach + 1)},
           {f::EDATE, *voltrell::engine::Date::fromYmd(year, 1 + n % 12, 1 + n % 28)},
           {f::REFNO, "      " + digits(random, 4)},
           {f::WORKER, "TESTER " + digits(random, 3)},
           {f::PERIOD, 12.0},
           {f::RENEW, *voltrell::engine::Date::fromYmd(year + 1, 1 + n % 12, 1 + n % 28)}});
    }
    batch.commit();
  }
}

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
    summary = assets->eof() ? QString() : registers::GETASSETEVENTS(*events, assets->text(f::CODE));
  }
  voltrell::store::DataFolder data;
  std::unique_ptr<Table> assets;
  std::unique_ptr<Table> events;
  std::unique_ptr<voltrell::forms::PagedGridModel> model;
  QString summary;
};

// Makes the register in a child process, so that what building it leaves in this process's
// heap and resident size does not count in the steps measured here.
std::filesystem::path registerMadeApart(const char* name, int appliances, int testsEach) {
  const std::filesystem::path path = voltrell::bench::scratchFolder() / name;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    makeRegister(path, appliances, testsEach);
    std::_Exit(0);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "making the register %s failed\n", path.c_str());
    std::exit(1);
  }
  return path;
}

const std::filesystem::path& largeRegister() {
  static const std::filesystem::path folder =
      registerMadeApart("register", kAppliances, kTestsEach);
  return folder;
}

OpenRegister& openLargeRegister() {
  static OpenRegister open(largeRegister());
  return open;
}

// The keystrokes of typing appliance 54321's description, one prefix each.
std::vector<QString> keystrokes() {
  std::vector<QString> typed;
  const QString text = QString::fromStdString(descriptionOf(54321));
  for (qsizetype n = 1; n <= text.size(); ++n) typed.push_back(text.left(n));
  return typed;
}

void BM_Open(benchmark::State& state) {
  const std::filesystem::path& folder = largeRegister();
  for (auto _ : state) {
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
    next = (next + 1) % typed.size();
  }
}

void BM_ChangeOfOrder(benchmark::State& state) {
  OpenRegister& open = openLargeRegister();
  const registers::RegisterOrder orders[] = {registers::RegisterOrder::SerialNumber,
                                             registers::RegisterOrder::Reference,
                                             registers::RegisterOrder::Description};
  std::size_t next = 0;
  for (auto _ : state) {
    registers::setOrderKeepingRecord(*open.assets, registers::tagOf(orders[next]));
    open.model->reload();
    open.showCurrent();
    next = (next + 1) % std::size(orders);
  }
}

void BM_TestSummary(benchmark::State& state) {
  OpenRegister& open = openLargeRegister();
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
class TargetReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.iterations == 0) continue;
      const std::string name = run.benchmark_name();
      means_[name.substr(0, name.find('/'))] =
          run.real_accumulated_time / static_cast<double>(run.iterations) * 1e3;
    }
  }
  void printVerdicts() const {
    std::printf("\nregister steps at %d appliances and %d tests, mean per step [target]\n",
                kAppliances, kAppliances * kTestsEach);
    for (const auto& [name, ms] : means_) {
      if (name.rfind("memory", 0) == 0) continue;
      std::printf("  %-20s %8.3f ms  [< %.0f ms] %s\n", name.c_str(), ms, kTargetMs,
                  ms < kTargetMs ? "met" : "NOT MET");
    }
  }

 private:
  std::map<std::string, double> means_;
};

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
  reporter.printVerdicts();
  benchmark::Shutdown();
  return 0;
}
