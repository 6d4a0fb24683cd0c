#pragma once
// Shared parts of the engine benchmarks: a scratch folder, the process's resident memory,
// and a console reporter that pairs "PHASE/engine" with "PHASE/sqlite" runs and prints
// their time ratios (engine time / SQLite time) against a target.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>

namespace voltrell::bench {

// A fresh folder under the system temp folder, removed with everything in it at exit.
const std::filesystem::path& scratchFolder();

// Resident set size of this process in MiB (VmRSS of /proc/self/status).
double residentMiB();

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
