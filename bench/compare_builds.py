#!/usr/bin/env python3
"""Alternates two builds' benchmark programs phase by phase, so that a shared, noisy machine
treats both alike, and prints per phase the medians of the engine times, the median of the
paired new/base ratios (each round runs the phase once in each build, back to back, the order
flipping every round) and the medians of the engine/SQLite ratios.

    bench/compare_builds.py ROUNDS BASE_BENCH_DIR NEW_BENCH_DIR PROGRAM PHASE...

for example, with two Release builds:

    bench/compare_builds.py 7 /tmp/base/bench build/bench table_bench append_each_written scan
"""

import re
import statistics
import subprocess
import sys
import tempfile

UNIT_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1000.0}


def run_phase(bench_dir, program, phase):
    """Engine and SQLite times (ms) of one run of one phase."""
    pattern = "^" + re.escape(phase) + "/"
    out = subprocess.run([f"{bench_dir}/{program}", f"--benchmark_filter={pattern}"],
                         capture_output=True, text=True, cwd=tempfile.gettempdir(), check=True)
    times = {}
    line = re.compile(rf"^{re.escape(phase)}/(engine|sqlite)/\S+\s+([\d.]+) (ns|us|ms|s)\b", re.M)
    for m in line.finditer(out.stdout):
        times[m.group(1)] = float(m.group(2)) * UNIT_MS[m.group(3)]
    if "engine" not in times:
        sys.exit(f"{bench_dir}/{program} has no phase {phase}")
    return times


def main():
    if len(sys.argv) < 6:
        sys.exit(__doc__)
    rounds, base, new, program = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    phases = sys.argv[5:]
    runs = {phase: {"base": [], "new": []} for phase in phases}
    for r in range(rounds):
        for phase in phases:
            order = [("base", base), ("new", new)]
            for side, bench_dir in order if r % 2 == 0 else reversed(order):
                runs[phase][side].append(run_phase(bench_dir, program, phase))
        print(f"round {r + 1} of {rounds} done", file=sys.stderr, flush=True)

    median = statistics.median
    print(f"{'phase':30} {'base ms':>8} {'new ms':>8} {'new/base':>9} "
          f"{'engine/SQLite base':>19} {'new':>6}")
    for phase in phases:
        a, b = runs[phase]["base"], runs[phase]["new"]
        engine_a, engine_b = [t["engine"] for t in a], [t["engine"] for t in b]
        paired = median(y / x for x, y in zip(engine_a, engine_b))
        ratios = ""
        if all("sqlite" in t for t in a + b):
            ratio_a = median(t["engine"] / t["sqlite"] for t in a)
            ratio_b = median(t["engine"] / t["sqlite"] for t in b)
            ratios = f"{ratio_a:19.3f} {ratio_b:6.3f}"
        print(f"{phase:30} {median(engine_a):8.1f} {median(engine_b):8.1f} {paired:9.3f} {ratios}")


if __name__ == "__main__":
    main()
