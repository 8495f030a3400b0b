#!/usr/bin/env bash
# Soaks the stress tests (ctest label "stress") for longer than CI runs them:
#   scripts/stress.sh [SCALE]      SCALE: a whole number, default 10
# Builds the stress programs in the test kind (AddressSanitizer and UBSan, as
# ./test.sh does) and runs each stress suite as ctest would, with
# VANTOREL_STRESS_SCALE=SCALE: every stress test reads that variable and runs
# SCALE times the rounds it runs in CI (unset, it runs the CI rounds; see
# testsupport/StressRounds.h). Each suite's ctest time-out
# (VANTOREL_STRESS_TIMEOUT) is multiplied by SCALE as well, so that a hang
# still ends the run and a long soak does not. Each suite's output goes to
# build/test/stress-logs/<suite>.log and is printed when the suite fails.
# VANTOREL_TIME_SCALE (a whole number, default 1), as for ./test.sh, scales
# the time-outs further, for a slow or busy machine: ctest's listing gives
# them scaled (cmake/ScaleTestLimits.cmake).
# VANTOREL_JOBS sets the build's parallel jobs; to soak on two cores as CI
# does, pin the whole run: taskset -c 4,5 scripts/stress.sh 50
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

scale=${1:-10}
if ! [[ "$scale" =~ ^[0-9]+$ ]] || ((10#$scale < 1)); then
  echo "usage: scripts/stress.sh [SCALE], SCALE a whole number of at least 1, not '$scale'" >&2
  exit 2
fi
scale=$((10#$scale))
time_scale=${VANTOREL_TIME_SCALE:-1}
if ! [[ "$time_scale" =~ ^[0-9]+$ ]] || ((10#$time_scale < 1)); then
  echo "VANTOREL_TIME_SCALE must be a whole number of at least 1, not '$time_scale'" >&2
  exit 2
fi
export VANTOREL_TIME_SCALE=$((10#$time_scale))

# Every folder with tests/stress/ has a stress program <folder>_stress_tests
# (vantorel_stress_tests in cmake/Vantorel.cmake).
targets=()
for folder in */tests/stress; do
  targets+=("${folder%%/*}_stress_tests")
done

scripts/setup.sh
scripts/build.sh test "${targets[@]}"

# One line per stress suite: its name, ctest time-out (0: none), working
# folder and command line, read from ctest's own listing (a program's whole
# run, <program>.whole, only runs its suites again). A listing without
# a suite fails (--no-tests=error does not apply to --show-only): a soak
# never passes having run nothing.
list_suites() {
  (cd build/test && ctest -L stress -E '\.whole$' --no-tests=error --show-only=json-v1) | python3 -c '
import json, shlex, sys
tests = json.load(sys.stdin)["tests"]
if not tests:
    sys.exit("no stress suites among the tests of build/test")
for test in tests:
    properties = {p["name"]: p["value"] for p in test.get("properties", [])}
    print(test["name"], int(float(properties.get("TIMEOUT", 0))),
          properties.get("WORKING_DIRECTORY", "."), shlex.join(test["command"]), sep="\t")
'
}

suites=$(list_suites)
logs=build/test/stress-logs
mkdir -p "$logs"
export VANTOREL_STRESS_SCALE=$scale
failed=0
while IFS=$'\t' read -r name limit folder command; do
  log=$logs/$name.log
  start=$SECONDS
  status=0
  if ((limit > 0)); then
    (cd "$folder" && timeout $((limit * scale)) bash -c "exec $command") >"$log" 2>&1 || status=$?
  else
    (cd "$folder" && bash -c "exec $command") >"$log" 2>&1 || status=$?
  fi
  seconds=$((SECONDS - start))
  # As under ctest (FAIL_REGULAR_EXPRESSION in cmake/Vantorel.cmake), a
  # suite whose filter selects no case has failed, not passed.
  empty=0
  grep -q "Running 0 tests" "$log" && empty=1
  if ((status == 0 && !empty)); then
    echo "passed  $name (${seconds} s)"
    continue
  fi
  failed=1
  if ((empty)); then
    echo "FAILED  $name: its filter selects no test"
  elif ((status == 124)); then
    echo "HUNG    $name: still running after $((limit * scale)) s"
  else
    echo "FAILED  $name (exit status $status, ${seconds} s)"
  fi
  cat "$log"
done <<<"$suites"
exit "$failed"
