#pragma once
// Shared parts of the engine benchmarks: a scratch folder, the process's heap in use and its
// resident peak, and a console reporter that pairs "PHASE/engine" with "PHASE/sqlite" runs
// and prints their time ratios (engine time / SQLite time) against a target.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>

namespace voltrell::bench {

// A fresh folder under the system temp folder, removed with everything in it at exit.
const std::filesystem::path& scratchFolder();

// The peak resident set size since the last resetPeakResident(), in MiB (VmHWM), so that a
// phase's peak is measured by the kernel rather than sampled.
void resetPeakResident();
double peakResidentMiB();

// Heap memory in use by this process in MiB (allocated and not yet freed). Unlike the
// resident size it grows even when the allocator reuses pages that earlier phases freed.
double heapInUseMiB();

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
