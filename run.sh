#!/usr/bin/env bash
# Installs what is missing, makes the optimised build, stages the installed
# layout in build/stage, and runs the staged hostrun on the sample tour.
# With a display the tour ends in interactive mode (the map stays open until
# its window is closed); without one it runs on a virtual display.
# Usage: ./run.sh [--no-interactive]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

interactive=1
for arg in "$@"; do
  case "$arg" in
    --no-interactive) interactive=0 ;;
    *) echo "usage: ./run.sh [--no-interactive]" >&2; exit 2 ;;
  esac
done

scripts/setup.sh
scripts/build.sh release

stage=build/stage
rm -rf "$stage"
cmake --install build/release --prefix "$stage" > /dev/null
# pinlore is not built yet: its test stand-in takes its place in the stage,
# so that geo takes part in documents.
cmake --install build/release --prefix "$stage" --component stand-ins > /dev/null
echo "Staged in $stage:"
(cd "$stage" && find . -type f | sort)

# The plug-ins find the stage's files (HKLM hive, common data) through the
# prefix, and start from a user registry of their own in the stage, so that
# the tour sees the default preferences whatever this account has set.
export VANTOREL_PREFIX=$PWD/$stage
export VANTOREL_COMMON_DIR=$VANTOREL_PREFIX/share/vantorel/common
export XDG_CONFIG_HOME=$VANTOREL_PREFIX/config
mkdir -p "$XDG_CONFIG_HOME"

hostrun=("$stage/bin/hostrun")
tour=$stage/share/vantorel/samples/tour.hostrun
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  if ((interactive)); then
    hostrun+=(--interactive)
  fi
else
  hostrun=(scripts/virtual-display.sh "${hostrun[@]}")
fi
echo "Running: ${hostrun[*]} $tour"
"${hostrun[@]}" "$tour"
