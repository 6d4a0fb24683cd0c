// A database's tables and tags being made, on a register of 100,000 appliances and 500,000
// tests: creating a new database (every table with its tags, the container, the defaults'
// parameters), pack and reindex of the register, and the tags of both register tables built
// again from the records after their index files were lost (the index check's repair). Each
// step runs on a fresh copy. Run by hand: build/bench/creation_bench.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QString>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_support.h"
#include "engine/table.h"
#include "register_generator.h"
#include "store/data_folder.h"
#include "store/schema.h"
#include "store/table_creation.h"

namespace {

namespace store = voltrell::store;
namespace fs = std::filesystem;

constexpr int kAppliances = 100000;
constexpr int kTestsEach = 5;

class QuietProgress final : public store::CreationProgress {
 public:
  void status(const QString&) override {}
  void box(const QString&, const QString&) override {}
};

const fs::path& largeRegister() {
  static const fs::path folder =
      voltrell::bench::registerMadeApart("register", kAppliances, kTestsEach);
  return folder;
}

QString text(const fs::path& path) { return QString::fromStdString(path.string()); }

// A fresh folder for one run: empty, or holding a copy of the large register.
fs::path freshFolder(const char* name, bool withRegister) {
  static int runs = 0;
  const fs::path path = voltrell::bench::scratchFolder() / (name + std::to_string(++runs));
  if (withRegister) {
    fs::copy(largeRegister(), path);
  } else {
    fs::create_directories(path);
  }
  return path;
}

const store::DataFolder& noDefaults() {
  static const fs::path path = [] {
    const fs::path p = voltrell::bench::scratchFolder() / "defaults";
    fs::create_directories(p);
    return p;
  }();
  static const store::DataFolder folder(text(path));
  return folder;
}

// createPackAndReindex on a new folder, or on a copy of the large register.
void BM_CreatePackAndReindex(benchmark::State& state, bool withRegister) {
  for (auto _ : state) {
    state.PauseTiming();
    store::DataFolder folder(text(freshFolder(withRegister ? "pack" : "new", withRegister)));
    QuietProgress progress;
    state.ResumeTiming();
    store::createPackAndReindex(folder, noDefaults(), progress);
  }
}

void BM_LostIndexTags(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path path = freshFolder("lost", true);
    for (const fs::directory_entry& entry : fs::directory_iterator(path)) {
      if (QString::fromStdString(entry.path().extension().string()).toUpper() ==
          QLatin1String(".CDX"))
        fs::remove(entry.path());
    }
    store::DataFolder folder(text(path));
    state.ResumeTiming();
    for (const store::TableDef* def : {&store::popAsset(), &store::popEvent()}) {
      auto table = folder.openForRepair(def->name);
      store::addMissingTags(*table, def->tags);
    }
  }
}

template <class... Args>
void step(const char* name, void (*fn)(benchmark::State&, Args...), Args... args) {
  benchmark::RegisterBenchmark(name, fn, args...)
      ->Iterations(3)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  largeRegister();
  step("new_database", BM_CreatePackAndReindex, false);
  step("pack_and_reindex", BM_CreatePackAndReindex, true);
  step("lost_index_tags", BM_LostIndexTags);

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
