#pragma once
// Shared parts of the engine benchmarks: a scratch folder, the process's heap in use and its
// resident peak, and a console reporter that pairs "PHASE/engine" with "PHASE/sqlite" runs
// and prints their time ratios (engine time / SQLite time) against a target.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace voltrell::bench {

// A fresh folder under the system temp folder, removed with everything in it at exit.
const std::filesystem::path& scratchFolder();

// Memory a loop uses: the most heap in use above its start (allocated and not yet freed,
// sampled by sample(); unlike the resident size it grows even when the allocator reuses
// pages that earlier phases freed) and the kernel's resident peak of the whole process
// during it (VmHWM, reset when the watch starts).
class MemoryWatch {
 public:
  MemoryWatch();  // takes the heap in use as the start and resets the resident peak
  void sample();  // now and then inside the loop
  void stop();    // when the loop ends: takes the resident peak
  // Sets the phase's counters and prints "<what>: heap in use grew by ..." against the limit.
  void report(benchmark::State& state, const char* what, double limitMiB) const;

 private:
  double startMiB_;
  double peakMiB_;
  double residentPeakMiB_ = 0;
};

// Registers one timed run of `fn` (with `args`) under `name`, in milliseconds of real time.
template <class Fn, class... Args>
void phase(const std::string& name, Fn&& fn, Args&&... args) {
  benchmark::RegisterBenchmark(name.c_str(), std::forward<Fn>(fn), std::forward<Args>(args)...)
      ->Iterations(1)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
}

// The engine's and SQLite's runs of one phase, named "<name>/engine" and "<name>/sqlite" as
// RatioReporter pairs them.
template <class EngineFn, class SqliteFn, class... Args>
void phasePair(const std::string& name, EngineFn&& engine, SqliteFn&& sqlite, const Args&... args) {
  phase(name + "/engine", std::forward<EngineFn>(engine), args...);
  phase(name + "/sqlite", std::forward<SqliteFn>(sqlite), args...);
}

// The usual console table, keeping the mean real time of each step in milliseconds under the
// step's name (the benchmark's name up to its first '/').
class MeanReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  const std::map<std::string, double>& meansMs() const { return means_; }
  std::optional<double> meanMs(const std::string& step) const;  // nothing: the step did not run

 private:
  std::map<std::string, double> means_;
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Target ratio per phase; phases without one are printed without a verdict.
  // Colours only on a terminal.
  explicit RatioReporter(std::map<std::string, double> targets);
  void ReportRuns(const std::vector<Run>& runs) override;
  // Prints one line per phase: both times, the ratio and whether it meets its target.
  void PrintRatios(std::ostream& out) const;

 private:
  std::map<std::string, double> targets_;
  std::map<std::string, std::map<std::string, double>> seconds_;  // phase -> side -> time
};

}  // namespace voltrell::bench
