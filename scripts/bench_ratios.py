"""Prints medians and ours/peer ratios from a Google Benchmark JSON report."""
import json
import re
import sys


def medians(path):
    with open(path) as report:
        rows = json.load(report)["benchmarks"]
    found = {}
    for row in rows:
        if row.get("aggregate_name") == "median":
            found[row["run_name"]] = (row["real_time"], row["time_unit"])
    return found


def main(path):
    times = medians(path)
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


if __name__ == "__main__":
    main(sys.argv[1])
