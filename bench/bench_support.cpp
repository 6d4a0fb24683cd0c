/*
 * Measures the process's memory and turns benchmark runs into comparable figures. Heap use comes
 * from the allocator's counters and the resident peak from /proc/self, so it needs Linux with
 * glibc. A watch takes its start when built, raises its peak at each sample and has a resident
 * peak to report only after stop(). Both reporters print the console table first, then keep the
 * time per iteration under parts cut from the benchmark's name.
 */
#include "bench_support.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <utility>

namespace voltrell::bench {
namespace {

struct Scratch {
  std::filesystem::path path;
  Scratch() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "voltrell-bench-XXXXXX").string();
    // mkdtemp writes the final name over the X's, so it needs the string's own buffer, and path is
    // taken only afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    path = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

const std::filesystem::path& scratchFolder() {
  static const Scratch scratch;
  return scratch.path;
}

namespace {

double statusMiB(const std::string& wanted) {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == wanted) {
      double kib = 0;
      status >> kib;
      return kib / 1024.0;
    }
    // Drops the rest of the line, up to 4096 characters, so that the next word read is again a
    // key.
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

double heapInUseMiB() {
  const struct mallinfo2 info = mallinfo2();
  // hblkhd adds the blocks mapped on their own, which uordblks leaves out; large buffers would be
  // missed without it.
  return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

}  // namespace

MemoryWatch::MemoryWatch() : startMiB_(heapInUseMiB()), peakMiB_(startMiB_) {
  std::ofstream("/proc/self/clear_refs") << "5";  // resets VmHWM to the current VmRSS
}

void MemoryWatch::sample() { peakMiB_ = std::max(peakMiB_, heapInUseMiB()); }

void MemoryWatch::stop() {
  sample();
  residentPeakMiB_ = statusMiB("VmHWM:");
}

void MemoryWatch::report(benchmark::State& state, const char* what, double limitMiB) const {
  const double growth = peakMiB_ - startMiB_;
  state.counters["heap_growth_MiB"] = growth;
  state.counters["resident_peak_MiB"] = residentPeakMiB_;
  std::printf(
      "  %s: heap in use grew by %.1f MiB [< %.0f MiB] %s; resident peak of the whole process"
      " meanwhile %.1f MiB\n",
      what, growth, limitMiB, growth < limitMiB ? "met" : "NOT MET", residentPeakMiB_);
}

RatioReporter::RatioReporter(std::map<std::string, double> targets)
    : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular),
      targets_(std::move(targets)) {}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    const std::string name = run.benchmark_name();
    const auto slash = name.find('/');
    if (slash == std::string::npos || run.iterations == 0) continue;
    // For "seek_exact/engine/iterations:1" the slashes are at 10 and 17, so 17 - 10 - 1 = 6
    // characters give "engine". Without a second slash the count is huge and substr stops at the
    // end of the name.
    const std::string side = name.substr(slash + 1, name.find('/', slash + 1) - slash - 1);
    seconds_[name.substr(0, slash)][side] =
        run.real_accumulated_time / static_cast<double>(run.iterations);
  }
}

void RatioReporter::PrintRatios(std::ostream& out) const {
  out << "\nengine / SQLite time ratios (target in brackets)\n";
  for (const auto& [phase, sides] : seconds_) {
    const auto engine = sides.find("engine");
    const auto sqlite = sides.find("sqlite");
    // A phase that ran on one side only gets no line.
    if (engine == sides.end() || sqlite == sides.end() || sqlite->second <= 0) continue;
    const double ratio = engine->second / sqlite->second;
    char line[160];
    std::snprintf(line, sizeof line, "  %-28s engine %9.1f ms  SQLite %9.1f ms  ratio %5.2f",
                  phase.c_str(), engine->second * 1e3, sqlite->second * 1e3, ratio);
    out << line;
    const auto target = targets_.find(phase);
    if (target != targets_.end()) {
      std::snprintf(line, sizeof line, "  [<= %.2f] %s", target->second,
                    ratio <= target->second ? "met" : "NOT MET");
      out << line;
    }
    out << '\n';
  }
}

void MeanReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.iterations == 0) continue;
    const std::string name = run.benchmark_name();
    // Total seconds per iteration, times 1e3: 0.6 s over 3 iterations is kept as 200 ms. A later
    // run of the same step replaces the value.
    means_[name.substr(0, name.find('/'))] =
        run.real_accumulated_time / static_cast<double>(run.iterations) * 1e3;
  }
}

std::optional<double> MeanReporter::meanMs(const std::string& step) const {
  const auto found = means_.find(step);
  if (found == means_.end()) return std::nullopt;
  return found->second;
}

}  // namespace voltrell::bench
