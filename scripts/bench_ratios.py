"""Prints medians and ours/peer ratios from a Google Benchmark JSON report.

Usage: bench_ratios.py REPORT... [--cpu]
The reports of several runs are read as one. --cpu compares CPU times
instead of real times. Where the report holds the repetitions themselves
(not only their aggregates), each benchmark's fastest repetition is printed
too, and each pair's ratio of their minima beside that of their medians.
Benchmarks named BM_Scaling_<Reader>_<Side>/<n>... (a scaling run, whose
counters give CPU per markup and peak memory of a read in a child process)
are left out of the medians and ratios and printed as a table of their own.
"""
import json
import re
import sys

SCALING = re.compile(r"^BM_Scaling_(.+)_(Ours|Peer)/(\d+)(/|$)")


def report_rows(paths):
    rows = []
    for path in paths:
        with open(path) as report:
            rows += json.load(report)["benchmarks"]
    return rows


def median_rows(rows):
    return [row for row in rows if row.get("aggregate_name") == "median"]


def medians(rows, time_key):
    found = {}
    for row in rows:
        if not SCALING.match(row["run_name"]):
            found[row["run_name"]] = (row[time_key], row["time_unit"])
    return found


def minima(rows, time_key):
    """The fastest repetition of each benchmark, from its repetitions' rows."""
    found = {}
    for row in rows:
        if row.get("run_type") != "iteration" or SCALING.match(row["run_name"]):
            continue
        time = (row[time_key], row["time_unit"])
        name = row["run_name"]
        if name not in found or time[0] < found[name][0]:
            found[name] = time
    return found


def print_ratios(times, fastest):
    width = max((len(name) for name in times), default=10)
    header = f"{'median':>12}" + (f" {'min':>12}" if fastest else "")
    print(f"{'':<{width}}  {header}")
    for name, (time, unit) in sorted(times.items()):
        low = f" {fastest[name][0]:12.1f}" if name in fastest else ""
        print(f"{name:<{width}}  {time:12.1f}{low} {unit}")
    print()
    pattern = re.compile(r"^(BM_.+)_Ours(.*)$")
    for name, (ours, unit) in sorted(times.items()):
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
        line = f"{match.group(1)[3:]}{match.group(2)}: {ours / peer:8.2f} x peer"
        if name in fastest and peer_name in fastest:
            line += f" (median), {fastest[name][0] / fastest[peer_name][0]:8.2f} x peer (min)"
        print(line)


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
    rows = report_rows(reports)
    time_key = "cpu_time" if "--cpu" in arguments else "real_time"
    print_ratios(medians(median_rows(rows), time_key), minima(rows, time_key))
    print_scaling(median_rows(rows))


if __name__ == "__main__":
    main(sys.argv[1:])
