#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test, in phases: the set-up,
# the AddressSanitizer/UBSan build with its suite (fuzz corpora replayed with
# it) and its window tests, the ThreadSanitizer build with the concurrency
# tests, then the optimised build ./run.sh stages, compiled once with its
# warnings as errors (the optimiser warns about what no other build sees).
# Every test's time limit is multiplied by VANTOREL_TIME_SCALE (a whole
# number, default 1) for a machine too slow or too busy for them as they
# stand: VANTOREL_TIME_SCALE=3 ./test.sh (see cmake/Vantorel.cmake).
# A failing phase does not stop the ones after it: each
# prints a header, and the run ends with a line per phase and the totals,
# "N passed, N failed" (", N skipped" when some were). Exits non-zero when a
# phase failed.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

# ctest reads the scale itself (cmake/ScaleTestLimits.cmake); the tests
# that were given no limit of their own take this one, scaled alike.
time_scale=${VANTOREL_TIME_SCALE:-1}
if ! [[ "$time_scale" =~ ^[0-9]+$ ]] || ((10#$time_scale < 1)); then
  echo "VANTOREL_TIME_SCALE must be a whole number of at least 1, not '$time_scale'" >&2
  exit 2
fi
export VANTOREL_TIME_SCALE=$((10#$time_scale))
default_limit=$((1500 * VANTOREL_TIME_SCALE))

phase_names=()
phase_results=()
tests_passed=0
tests_failed=0
tests_skipped=0
phases_failed=0
phases_failed_alone=0

# Sets cpu_now to the seconds of CPU used so far by this script's finished
# children. (times must run in this shell: in a command substitution it
# would report a fresh subshell's.)
times_file=$(mktemp "${TMPDIR:-/tmp}/test-times.XXXXXX")
trap 'rm -f "$times_file"' EXIT
read_children_cpu() {
  times > "$times_file"
  cpu_now=$(awk 'NR == 2 {
    total = 0
    for (i = 1; i <= 2; ++i) { split($i, part, /[ms]/); total += part[1] * 60 + part[2] }
    printf "%.0f", total
  }' "$times_file")
}

# run_phase NAME COMMAND...: runs one phase and records its result. A phase
# that runs tests sets phase_detail (see run_ctest); any other phase passes
# or fails as its command does.
run_phase() {
  local name=$1 started cpu_before status failed_before=$tests_failed
  shift
  printf '\n==== %s ====\n' "$name"
  started=$SECONDS
  read_children_cpu
  cpu_before=$cpu_now
  phase_detail=""
  "$@"
  status=$?
  local result
  if ((status == 0)); then
    result="passed"
  else
    result="FAILED"
    ((++phases_failed))
    ((tests_failed == failed_before)) && ((++phases_failed_alone))
  fi
  read_children_cpu
  phase_names+=("$name")
  phase_results+=("$(printf '%-6s %5d s wall %6d s CPU  %s' "$result" $((SECONDS - started)) \
                    $((cpu_now - cpu_before)) "$phase_detail")")
  return "$status"
}

# A phase that cannot run because the one it needs failed.
skip_phase() {
  printf '\n==== %s ====\nnot run: %s\n' "$1" "$2"
  phase_names+=("$1")
  phase_results+=("$(printf '%-6s %5s        %6s         not run: %s' FAILED - - "$2")")
  ((++phases_failed, ++phases_failed_alone))
}

# run_ctest DIR ARGS...: ctest in DIR over every core, with ARGS selecting
# the tests; adds its counts (from its JUnit report) to the totals. A
# selection that holds no test fails: a phase never passes having run nothing.
# Two tests more than cores run at once: many tests spend part of their time
# waiting on other processes (oracles, servers, a virtual display), and on a
# two-core machine the suite ran a fifth faster so.
run_ctest() {
  local dir=$1 report
  shift
  report=$(mktemp "${TMPDIR:-/tmp}/ctest-report.XXXXXX")
  (cd "$dir" && ctest --output-on-failure --no-tests=error -j "$(($(nproc) + 2))" --timeout "$default_limit" \
                      --output-junit "$report" "$@")
  local status=$?
  local counts
  counts=$(python3 - "$report" <<'EOF'
import sys, xml.etree.ElementTree as tree
try:
    suite = tree.parse(sys.argv[1]).getroot()
    total, failed = int(suite.get("tests", 0)), int(suite.get("failures", 0))
    skipped = int(suite.get("skipped", 0)) + int(suite.get("disabled", 0))
    print(total - failed - skipped, failed, skipped)
except Exception:
    print("")
EOF
)
  rm -f "$report"
  local passed failed skipped
  if read -r passed failed skipped <<<"$counts" && [[ -n "$passed" ]]; then
    ((tests_passed += passed, tests_failed += failed, tests_skipped += skipped))
    phase_detail="$passed passed, $failed failed"
    ((skipped)) && phase_detail+=", $skipped skipped"
    ((passed + failed + skipped)) || phase_detail="no tests"
    ((status == 0 && failed == 0)) && return 0
  else
    phase_detail="ctest gave no report"
  fi
  return 1
}

run_phase "set-up" scripts/setup.sh

for kind in test thread; do
  if run_phase "build: $kind" scripts/build.sh "$kind"; then
    # A program that runs whole (<program>.whole) runs so only: its
    # per-suite entries (label "part") would run every case again.
    if [[ "$kind" == test ]]; then
      run_phase "tests: sanitizer suite" run_ctest build/test -LE '^(gui|part)$'
      # Each window test starts a virtual display of its own
      # (scripts/virtual-display.sh), so they run in parallel too.
      run_phase "tests: window (gui)" run_ctest build/test -L '^gui$' -LE '^part$'
    else
      run_phase "tests: concurrency under ThreadSanitizer" run_ctest build/thread -LE '^part$'
    fi
  elif [[ "$kind" == test ]]; then
    skip_phase "tests: sanitizer suite" "the test build failed"
    skip_phase "tests: window (gui)" "the test build failed"
  else
    skip_phase "tests: concurrency under ThreadSanitizer" "the thread build failed"
  fi
done
# The optimised build ./run.sh makes, compiled as a user's is (a warning does
# not stop it, so ./run.sh reuses it as it stands), and failed here when the
# optimiser warned: a fresh clone compiles every source, and ccache replays
# the warnings of sources it had compiled before.
release_build_without_warnings() {
  local log status
  log=$(mktemp "${TMPDIR:-/tmp}/release-build.XXXXXX")
  VANTOREL_WERROR=OFF scripts/build.sh release 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  if grep -q "warning:" "$log"; then
    echo "the optimised build printed the warnings above: mend them"
    status=1
  fi
  rm -f "$log"
  return "$status"
}
run_phase "build: release" release_build_without_warnings

printf '\n==== summary ====\n'
for i in "${!phase_names[@]}"; do
  printf '%-42s %s\n' "${phase_names[$i]}" "${phase_results[$i]}"
done | sed 's/ *$//'
# A phase that failed without a failing test (the set-up, a build, a test
# phase that could not run) counts as one failure, so that the last line
# never reads as a clean run.
summary="$tests_passed passed, $((tests_failed + phases_failed_alone)) failed"
((tests_skipped)) && summary+=", $tests_skipped skipped"
echo "$summary"
((phases_failed == 0))
