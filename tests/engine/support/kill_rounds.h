#pragma once
// Rounds of a writer killed with SIGKILL: a child makes writes 1, 2, ... and reports each one
// as it finishes; the parent waits for a chosen count of reports, then for a short delay (so
// that the kill lands inside a write), kills the child and learns how many writes finished.
// A tally counts, over the rounds, how many ended with each kind of damage and how many the
// opening after the kill repaired.

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/kill_table.h"

namespace voltrell::engine::testing {

struct KillPoint {
  long reports = 0;  // finished writes to wait for (0: only the child's start)
  std::chrono::nanoseconds delay{0};
};

struct KillOutcome {
  long finished = 0;   // writes the child reported finished before it died
  bool killed = true;  // false: the child ended by itself (it failed or ran out of writes)
  int exitCode = -1;
};

// `start` runs first in the child (opening the table); `write(i)` makes write i, for i up to
// `writes`; the child then waits to be killed.
KillOutcome killDuringWrites(const std::function<void()>& start,
                             const std::function<void(long)>& write, long writes,
                             const KillPoint& point);

// Busy-waits: a sleep is too coarse for writes of a few microseconds.
void spinFor(std::chrono::nanoseconds delay);

class DamageTally {
 public:
  void add(long round, const Inspection& inspection);
  int rounds() const { return rounds_; }
  int damagedRounds() const { return damaged_; }
  // "NAME: R rounds, C clean, P repaired on opening; D1 n1, D2 n2" and the first example of
  // each kind of damage and of a repair.
  std::string summary(const std::string& name) const;

 private:
  int rounds_ = 0;
  int damaged_ = 0;
  int repaired_ = 0;
  std::map<std::string, int> counts_;
  std::map<std::string, std::string> examples_;
  std::string firstRepair_;
};

}  // namespace voltrell::engine::testing
