#!/usr/bin/env bash
# Builds the optimised benchmarks and runs one of them 15 times, then prints
# the median of every benchmark and, for each pair BM_<Path>_Ours and
# BM_<Path>_Peer, the ratio of their medians (ours / peer). The TWX paths
# compare CPU time (both sides run in this process, one thread each) and
# add the table of their scaling run (BM_Scaling_*, which repeats itself
# only a few times: each of its reads runs in a child process).
# Usage: scripts/bench.sh geokit|toolkit|twx|pdfgeo [extra Google Benchmark options...]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
name=${1:?usage: scripts/bench.sh geokit|toolkit|twx|pdfgeo [benchmark options...]}
shift
scripts/build.sh release "${name}_bench" >/dev/null
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"build/release/bench/${name}_bench" --benchmark_repetitions=15 --benchmark_report_aggregates_only=true \
  --benchmark_out="$out" --benchmark_out_format=json "$@" >/dev/null
time_option=()
[ "$name" = twx ] && time_option=(--cpu)
python3 scripts/bench_ratios.py "$out" "${time_option[@]}"
