#!/usr/bin/env python3
"""Prints one table of every ratio in bench/goals.txt, measured in this run.

Usage: summary.py GOALS RESULTS_DIR [--pairs PROGRAM_DIR [--rounds K]]
RESULTS_DIR holds one JSON file per benchmark program (PROGRAM.json), as
Google Benchmark writes them with --benchmark_out_format=json. Exits 1 when a
goal does not hold, 0 when every measured row holds (rows whose program did
not run are listed as not measured).

With --pairs, each ratio of two timed benchmarks is measured again: the
program in PROGRAM_DIR runs just those two, K times (7 by default), and the
row shows the median of the K ratios. The two sides of each ratio then run
within a second of each other, under the same load, where in the whole run
they may be a minute apart on a machine whose load comes and goes.
"""
import json
import os
import re
import statistics
import subprocess
import sys

UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def load_results(path):
    """Maps each run name to a list of (cpu time in ns, counters) samples;
    the median aggregate replaces the samples when there is one."""
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    samples, medians = {}, {}
    for b in data.get("benchmarks", []):
        name = b.get("run_name", b.get("name", ""))
        if b.get("error_occurred"):
            continue
        value = (float(b.get("cpu_time", 0.0)) * UNIT_NS.get(b.get("time_unit", "ns"), 1.0), b)
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                medians[name] = [value]
        else:
            samples.setdefault(name, []).append(value)
    samples.update(medians)
    return samples


def measure(results, side):
    """The CPU time (or the counter) a numerator or denominator names."""
    name, _, counter = side.partition("@")
    values = results.get(name)
    if not values:
        return None
    if counter:
        picked = [float(b[counter]) for _, b in values if counter in b]
        return statistics.median(picked) if picked else None
    return statistics.median(t for t, _ in values)


def paired_ratio(program_dir, program, num, den, rounds):
    """The median over `rounds` runs of `program` with only `num` and `den`,
    each giving the ratio of the two; None when a run gives neither."""
    path = os.path.join(program_dir, program)
    escaped = (re.sub(r"([][().*+?^$|{}\\])", r"\\\1", n) for n in (num, den))
    pattern = "^(" + "|".join(escaped) + ")$"
    ratios = []
    for _ in range(rounds):
        try:
            out = subprocess.run(
                [path, "--benchmark_filter=" + pattern, "--benchmark_min_time=0.2",
                 "--benchmark_format=json"],
                capture_output=True, text=True, timeout=600, check=False).stdout
            data = json.loads(out)
        except (OSError, ValueError, subprocess.TimeoutExpired):
            return None
        times = {}
        for b in data.get("benchmarks", []):
            if not b.get("error_occurred"):
                times[b.get("run_name", b.get("name", ""))] = (
                    float(b.get("cpu_time", 0.0)) * UNIT_NS.get(b.get("time_unit", "ns"), 1.0))
        if times.get(num) is None or not times.get(den):
            return None
        ratios.append(times[num] / times[den])
    return statistics.median(ratios) if ratios else None


def parse_goals(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            parts = [p.strip() for p in line.split("|")]
            if len(parts) != 5:
                raise SystemExit(f"summary: malformed goal line: {line}")
            program, what, num, den, goal = parts
            op, _, value = goal.partition(" ")
            if op not in ("<=", ">="):
                raise SystemExit(f"summary: goal must be '<= X' or '>= X': {line}")
            rows.append((program, what, num, den, op, float(value)))
    return rows


def main(argv):
    args = argv[1:]
    program_dir, rounds = None, 7
    try:
        if "--rounds" in args:
            i = args.index("--rounds")
            rounds = int(args[i + 1])
            del args[i:i + 2]
        if "--pairs" in args:
            i = args.index("--pairs")
            program_dir = args[i + 1]
            del args[i:i + 2]
    except (IndexError, ValueError):
        args = []
    if len(args) != 2 or rounds < 1:
        print(__doc__, file=sys.stderr)
        return 2
    argv = [argv[0]] + args
    rows = parse_goals(argv[1])
    results = {}
    for program in {r[0] for r in rows}:
        path = os.path.join(argv[2], program + ".json")
        if os.path.exists(path):
            try:
                results[program] = load_results(path)
            except (OSError, ValueError) as e:
                print(f"summary: {path}: {e}", file=sys.stderr)
    table = []
    failed = False
    for program, what, num, den, op, goal in rows:
        r = results.get(program)
        ratio = None
        if r is not None:
            top = measure(r, num)
            if den == "-":
                ratio = top
            else:
                bottom = measure(r, den)
                if top is not None and bottom:
                    ratio = top / bottom
                if program_dir and ratio is not None and "@" not in num + den:
                    paired = paired_ratio(program_dir, program, num, den, rounds)
                    if paired is not None:
                        ratio = paired
        if ratio is None:
            verdict, shown = "not measured", "-"
        else:
            holds = ratio <= goal if op == "<=" else ratio >= goal
            verdict = "holds" if holds else "MISSED"
            failed = failed or not holds
            shown = f"{ratio:.3g}"
        table.append((program, what, shown, f"{op} {goal:g}", verdict))
    headers = ("program", "ratio", "paired median" if program_dir else "this run", "goal",
               "verdict")
    widths = [max(len(h), *(len(t[i]) for t in table)) for i, h in enumerate(headers)]
    line = "  ".join(h.ljust(w) for h, w in zip(headers, widths))
    print()
    print(line.rstrip())
    print("  ".join("-" * w for w in widths))
    for t in table:
        print("  ".join(c.ljust(w) for c, w in zip(t, widths)).rstrip())
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
