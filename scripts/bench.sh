#!/usr/bin/env bash
# Builds the optimised benchmarks and runs one of them 15 times (the
# repetitions of every benchmark interleaved, so that a burst of load on the
# machine falls on both sides of a pair alike), then prints
# the median and the fastest repetition of every benchmark and, for each
# pair BM_<Path>_Ours and BM_<Path>_Peer, the ratio of their medians and
# that of their minima (ours / peer). The TWX paths
# compare CPU time (both sides run in this process, one thread each) and
# add the table of their scaling run (BM_Scaling_*, which repeats itself
# only a few times: each of its reads runs in a child process); each
# reader's imports run in a process of their own.
# `scripts/bench.sh hostrun` instead times cursor moves in the staged
# hostrun with and without the plug-ins (scripts/bench-hostrun.sh), and
# `scripts/bench.sh import` the import and deletion of many markups there
# (scripts/bench-import.sh).
# Usage: scripts/bench.sh geokit|toolkit|twx|pdfgeo|plugin|viewtools [extra Google Benchmark options...]
#        scripts/bench.sh hostrun|import
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
name=${1:?usage: scripts/bench.sh geokit|toolkit|twx|pdfgeo|plugin|viewtools|hostrun|import [benchmark options...]}
shift
if [ "$name" = hostrun ]; then
  exec scripts/bench-hostrun.sh "$@"
fi
if [ "$name" = import ]; then
  exec scripts/bench-import.sh "$@"
fi
scripts/build.sh release "${name}_bench" >/dev/null
out=$(mktemp)
scaling=$(mktemp)
trap 'rm -f "$out" "$scaling"' EXIT
run() {
  "build/release/bench/${name}_bench" --benchmark_repetitions=15 --benchmark_display_aggregates_only=true \
    --benchmark_enable_random_interleaving=true --benchmark_out_format=json "$@" >/dev/null
}
if [ "$name" = twx ] && [ $# -eq 0 ]; then
  # The scaling run forks a child per read, and a child pays for every page
  # of its parent's that it writes to: it runs in a process of its own,
  # which has not grown through the other benchmarks.
  # Each reader's cold pair and its warm pair (ours and the peer's) run in
  # processes of their own too: what the other benchmarks leave in the heap
  # and in the small-block arenas (scattered free blocks, a heap broken up
  # by the chunks a cold read hands back) changed the time of either side,
  # ours by up to 2.3 times, and unequally, so that a ratio depended on what
  # ran before it.
  readers=(TwxRead GpxImport ShapefileImport KmlImport)
  imports="BM_($(IFS='|'; echo "${readers[*]}"))_(Cold|Warm)_"
  run --benchmark_out="$out" --benchmark_filter="-BM_Scaling_|$imports"
  reports=("$out" "$scaling")
  # Expanded at exit, so that it removes every report made by then.
  trap 'rm -f "${reports[@]}"' EXIT
  for reader in "${readers[@]}"; do
    for heap in Cold Warm; do
      report=$(mktemp)
      reports+=("$report")
      run --benchmark_out="$report" --benchmark_filter="BM_${reader}_${heap}_"
    done
  done
  run --benchmark_out="$scaling" --benchmark_filter=BM_Scaling_
  python3 scripts/bench_ratios.py "${reports[@]}" --cpu
elif [ "$name" = twx ]; then
  run --benchmark_out="$out" "$@"
  python3 scripts/bench_ratios.py "$out" --cpu
else
  run --benchmark_out="$out" "$@"
  python3 scripts/bench_ratios.py "$out"
fi
