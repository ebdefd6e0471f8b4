#!/usr/bin/env python3
"""Compares two builds of the benchmarks on a shared, noisy machine.

Runs the benchmark executables one after the other, round after round, so both meet the same
load, and reports for each benchmark the fastest CPU time of every executable (the run least
disturbed by other work), the speed-up of each over the first, and the spread of each counter
over the rounds.

    tools/bench-interleaved.py --rounds 8 --filter 'HeavyPatch|DefaultPatch' \\
        /tmp/before/build/bench/vellumbra_bench build/bench/vellumbra_bench
"""

import argparse
import json
import statistics
import subprocess
import sys


def run_once(executable, pattern, min_time, cpu):
    command = [executable, f"--benchmark_filter={pattern}", f"--benchmark_min_time={min_time}", "--benchmark_format=json"]
    if cpu is not None:
        command = ["taskset", "-c", str(cpu)] + command
    output = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    return json.loads(output)["benchmarks"]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=8)
    parser.add_argument("--filter", default=".")
    parser.add_argument("--min-time", default="0.5", help="seconds per benchmark and run")
    parser.add_argument("--cpu", type=int, help="run every executable on this one processor: on a virtual machine "
                        "the processors differ in speed from moment to moment, which shows as runs of one build "
                        "far apart")
    parser.add_argument("executables", nargs="+")
    args = parser.parse_args()

    fastest = {}   # (benchmark, executable index) -> fastest cpu time
    counters = {}  # (benchmark, executable index, counter) -> values
    order = []

    for _ in range(args.rounds):
        for index, executable in enumerate(args.executables):
            for row in run_once(executable, args.filter, args.min_time, args.cpu):
                name = row["name"]
                if name not in order:
                    order.append(name)
                key = (name, index)
                fastest[key] = min(fastest.get(key, float("inf")), float(row["cpu_time"]))
                for counter in ("realtime", "floorRatio", "ofPlaying"):
                    if counter in row:
                        counters.setdefault((name, index, counter), []).append(float(row[counter]))

    for name in order:
        print(name)
        base = fastest.get((name, 0))
        for index, executable in enumerate(args.executables):
            if (name, index) not in fastest:
                continue
            line = f"  [{index}] fastest {fastest[(name, index)]:.0f} ns"
            if base is not None and index > 0:
                line += f", x{base / fastest[(name, index)]:.2f} of [0]"
            for counter in ("realtime", "floorRatio", "ofPlaying"):
                values = counters.get((name, index, counter))
                if values:
                    line += f", {counter} median {statistics.median(values):.3g} (min {min(values):.3g}, max {max(values):.3g})"
            print(line)

    return 0


if __name__ == "__main__":
    sys.exit(main())
