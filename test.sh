#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

scripts/setup.sh
scripts/build.sh

cd build
jobs=$(nproc)
# Tests that need a display carry the label "gui" and run under a virtual one.
ctest --output-on-failure -j "$jobs" -LE gui
if ctest -N -L gui | grep -q 'Total Tests: [1-9]'; then
  xvfb-run -a ctest --output-on-failure -j "$jobs" -L gui
fi
