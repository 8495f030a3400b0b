#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the whole suite under
# AddressSanitizer and UBSan (fuzz corpora replayed with it), then the
# concurrency tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

scripts/setup.sh

# Runs the tests of one build. Tests that need a display carry the label
# "gui"; each of them starts its own virtual display (xvfb-run), so they run
# after the others, one at a time.
run_tests() {
  local dir=$1 jobs
  jobs=$(nproc)
  (cd "$dir" && ctest --output-on-failure -j "$jobs" -LE gui)
  if (cd "$dir" && ctest -N -L gui | grep -q 'Total Tests: [1-9]'); then
    (cd "$dir" && ctest --output-on-failure -L gui)
  fi
}

scripts/build.sh test
run_tests build/test

scripts/build.sh thread
run_tests build/thread
