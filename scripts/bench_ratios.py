"""Prints medians and ours/peer ratios from a Google Benchmark JSON report.

Usage: bench_ratios.py REPORT... [--cpu]
The reports of several runs are read as one. --cpu compares CPU times
instead of real times.
Benchmarks named BM_Scaling_<Reader>_<Side>/<n>... (a scaling run, whose
counters give CPU per markup and peak memory of a read in a child process)
are left out of the medians and ratios and printed as a table of their own.
"""
import json
import re
import sys

SCALING = re.compile(r"^BM_Scaling_(.+)_(Ours|Peer)/(\d+)(/|$)")


def median_rows(paths):
    rows = []
    for path in paths:
        with open(path) as report:
            rows += json.load(report)["benchmarks"]
    return [row for row in rows if row.get("aggregate_name") == "median"]


def medians(rows, time_key):
    found = {}
    for row in rows:
        if not SCALING.match(row["run_name"]):
            found[row["run_name"]] = (row[time_key], row["time_unit"])
    return found


def print_ratios(times):
    width = max((len(name) for name in times), default=10)
    for name, (time, unit) in times.items():
        print(f"{name:<{width}}  {time:12.1f} {unit}")
    print()
    pattern = re.compile(r"^(BM_.+)_Ours(.*)$")
    for name, (ours, unit) in times.items():
        match = pattern.match(name)
        if not match:
            continue
        peer_name = f"{match.group(1)}_Peer{match.group(2)}"
        if peer_name not in times:
            print(f"{name}: no peer {peer_name}")
            continue
        peer, peer_unit = times[peer_name]
        if peer_unit != unit:
            print(f"{name}: units differ ({unit}, {peer_unit})")
            continue
        print(f"{match.group(1)[3:]}{match.group(2)}: {ours / peer:8.2f} x peer")


def print_scaling(rows):
    """Per reader and size: CPU per markup (and its growth over the smallest
    size), peak memory of the read, and that memory per byte of the file."""
    runs = {}
    for row in rows:
        match = SCALING.match(row["run_name"])
        if match:
            runs.setdefault((match.group(1), match.group(2)), {})[int(match.group(3))] = row
    if not runs:
        return
    print()
    print(f"{'scaling':<24} {'markups':>8} {'file MB':>8} {'CPU us/markup':>14} {'x smallest':>10} "
          f"{'peak MB':>8} {'peak/file':>9}")
    for (reader, side), sizes in runs.items():
        smallest = sizes[min(sizes)]["per_markup_cpu_us"]
        for n in sorted(sizes):
            row = sizes[n]
            cpu = row["per_markup_cpu_us"]
            peak = row["peak_rss_MB"]
            file_mb = row["file_MB"]
            print(f"{reader + ' ' + side:<24} {n:>8} {file_mb:>8.1f} {cpu:>14.1f} {cpu / smallest:>10.2f} "
                  f"{peak:>8.1f} {peak / file_mb:>9.2f}")


def main(arguments):
    reports = [argument for argument in arguments if argument != "--cpu"]
    rows = median_rows(reports)
    print_ratios(medians(rows, "cpu_time" if "--cpu" in arguments else "real_time"))
    print_scaling(rows)


if __name__ == "__main__":
    main(sys.argv[1:])
