#!/usr/bin/env bash
# Fuzzes one target with clang's libFuzzer for a while:
#   scripts/fuzz.sh NAME [SECONDS] [libFuzzer options...]
# NAME is a file of fuzz/targets without its extension. New inputs go to
# build/fuzzer/corpus/NAME (the seeds in fuzz/corpus/NAME are read, never
# written); a crashing input is saved as build/fuzzer/artifacts/NAME-crash-*.
# Copy an input worth keeping into fuzz/corpus/NAME so that every test run
# replays it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

name=${1:?usage: scripts/fuzz.sh NAME [SECONDS] [libFuzzer options...]}
seconds=${2:-60}
shift $(($# < 2 ? $# : 2))

[ -f "fuzz/targets/$name.cpp" ] || { echo "no fuzz target fuzz/targets/$name.cpp" >&2; exit 2; }
scripts/setup.sh
scripts/build.sh fuzzer "fuzz_$name"

work=build/fuzzer/corpus/$name
artifacts=build/fuzzer/artifacts
mkdir -p "$work" "$artifacts"
options=(-max_total_time="$seconds" -artifact_prefix="$artifacts/$name-" -timeout=20 -rss_limit_mb=4096)
[ -f "fuzz/dict/$name.dict" ] && options+=(-dict="fuzz/dict/$name.dict")
exec "build/fuzzer/fuzz/fuzz_$name" "${options[@]}" "$@" "$work" "fuzz/corpus/$name"
