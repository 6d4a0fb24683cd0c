/*
 * Forks a writer that reports over a pipe, kills it at a chosen point and works out how far it
 * got; the tally then adds up what inspections found over many such rounds. Reports drive the
 * timing: 0 means started, and i means that write i returned.
 */
#include "support/kill_rounds.h"

#include <signal.h>
#include <unistd.h>

#include "support/child_process.h"

namespace voltrell::engine::testing {

void spinFor(std::chrono::nanoseconds delay) {
  const auto until = std::chrono::steady_clock::now() + delay;
  while (std::chrono::steady_clock::now() < until) {
  }
}

KillOutcome killDuringWrites(const std::function<void()>& start,
                             const std::function<void(long)>& write, long writes,
                             const KillPoint& point) {
  Pipe reports;
  const pid_t child = forkChild([&] {
    start();
    reports.send(0);
    for (long i = 1; i <= writes; ++i) {
      write(i);
      reports.send(i);
    }
    // Out of writes, the child stays alive so that its end still comes from the kill.
    for (;;) ::pause();
  });
  // With the parent's own write end closed, receive returns nothing once the child is gone instead
  // of blocking.
  reports.closeWriter();
  KillOutcome outcome;
  bool started = false;
  // Even with 0 reports to wait for, the start report must arrive first.
  while (!started || outcome.finished < point.reports) {
    const auto report = reports.receive();
    if (!report) break;  // the child has gone
    started = true;
    outcome.finished = *report;
  }
  spinFor(point.delay);
  ::kill(child, SIGKILL);
  // Writes finished during the delay left reports in the pipe, which outlive the child and are
  // read below.
  outcome.exitCode = waitChild(child);
  outcome.killed = outcome.exitCode == -1;
  while (const auto report = reports.receive()) outcome.finished = *report;
  return outcome;
}

void DamageTally::add(long round, const Inspection& inspection) {
  ++rounds_;
  if (!inspection.findings.empty()) ++damaged_;
  if (!inspection.repair.empty() && repaired_++ == 0)
    firstRepair_ = "round " + std::to_string(round) + ": " + inspection.repair;
  for (const Finding& finding : inspection.findings) {
    // Only the first example of each kind is kept.
    if (counts_[finding.damage]++ == 0)
      examples_[finding.damage] = "round " + std::to_string(round) + ": " + finding.detail;
  }
}

std::string DamageTally::summary(const std::string& name) const {
  std::string text = name + ": " + std::to_string(rounds_) + " rounds, " +
                     std::to_string(rounds_ - damaged_) + " clean, " + std::to_string(repaired_) +
                     " repaired on opening";
  for (const auto& [damage, count] : counts_) text += "; " + damage + " " + std::to_string(count);
  for (const auto& [damage, example] : examples_) text += "\n  " + damage + ", " + example;
  if (repaired_ > 0) text += "\n  repaired, " + firstRepair_;
  return text;
}

}  // namespace voltrell::engine::testing
