#!/usr/bin/env bash
# Installs what is missing, makes the optimised build and stages the
# installed layout in build/stage, then:
#   ./run.sh [--no-interactive]
#       runs the staged hostrun on the sample tour, with a fresh user
#       registry and a temporary folder in the stage (GPS positions from
#       the mock file gpsmock.txt there), its transcript written to
#       build/tour-transcript.txt and a summary printed; with a display the
#       sample map then stays open for you until you close its window
#       (--no-interactive skips that); without one the tour runs on a
#       virtual display.
#   ./run.sh MAP.pdf
#       opens your map in the staged hostrun, with your own user registry,
#       to read with the mouse until you close its window (its transcript in
#       build/map-transcript.txt). This needs a display: without one the
#       tour runs instead, and the run ends saying so, with exit status 1.
# Exit status: 0 when the tour passed and a session on a map ended well;
# 1 when the tour failed or no display was there for MAP.pdf; hostrun's own
# status when a session on a map failed; 2 for a usage error.
set -euo pipefail

usage() {
  echo "usage: ./run.sh [--no-interactive]   the sample tour (with a display, then the sample map for you)"
  echo "       ./run.sh MAP.pdf            your map, to read with the mouse (needs a display)"
}

interactive=1
map=
for arg in "$@"; do
  case "$arg" in
    --no-interactive) interactive=0 ;;
    -h|--help) usage; exit 0 ;;
    -*) usage >&2; exit 2 ;;
    *) [ -z "$map" ] || { usage >&2; exit 2; }; map=$arg ;;
  esac
done
if [ -n "$map" ]; then
  ((interactive)) || { usage >&2; exit 2; }
  # hostrun takes a word ending in .pdf for a map, any other for a script.
  shopt -s nocasematch
  [[ "$map" == *.pdf ]] || { echo "run.sh: not a PDF file (the name must end in .pdf): $map" >&2; exit 2; }
  shopt -u nocasematch
  [ -f "$map" ] || { echo "run.sh: no such file: $map" >&2; exit 2; }
  map=$(realpath -- "$map")  # read from the caller's folder, before the cd below
fi
cd "$(dirname "${BASH_SOURCE[0]}")"

scripts/setup.sh
scripts/build.sh release

stage=$PWD/build/stage
rm -rf "$stage"
cmake --install build/release --prefix "$stage" > /dev/null
echo "Staged the installed layout in build/stage (build/stage/bin/vantorel-register-desktop opens .twz packages from your desktop with it)"

# The staged hostrun finds the stage (prefix, common data folder) from its
# own place, as an installed one does: nothing of the caller's may point it
# elsewhere.
unset VANTOREL_PREFIX VANTOREL_COMMON_DIR VANTOREL_REGISTRY_DIR VANTOREL_HKLM_DIR
hostrun=$stage/bin/hostrun
sample_map=$stage/share/vantorel/samples/sample-utm33.pdf
has_display() { [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; }

# A person's session on the map: events and readouts go to the transcript
# file, boxes and errors to the terminal.
open_for_person() {
  local name=$1 path=$2 transcript=$3
  echo "Opening $name: move the pointer over the map to read its coordinates;"
  echo "close the window to end (transcript: ${transcript#"$PWD"/})."
  "$hostrun" "$path" > "$transcript"
}

if [ -n "$map" ] && has_display; then
  open_for_person "$map" "$map" "$PWD/build/map-transcript.txt"
  exit
fi

# The tour starts from a user registry of its own in the stage, so that it
# sees the default preferences whatever this account has set, but for the
# GPS ones of tour-preferences.reg: the mock source, which reads the
# positions of gpsmock.txt from the temporary folder, the stage's own here.
# The sample map's session after the tour keeps both, so that the GPS
# button follows the same positions there.
samples=$stage/share/vantorel/samples
export XDG_CONFIG_HOME=$stage/config TMPDIR=$stage/tmp
mkdir -p "$XDG_CONFIG_HOME/vantorel" "$TMPDIR"
cp "$samples/tour-preferences.reg" "$XDG_CONFIG_HOME/vantorel/hkcu.reg"
cp "$samples/gpsmock.txt" "$TMPDIR/"
tour=$samples/tour.hostrun
transcript=build/tour-transcript.txt
runner=()
has_display || runner=(scripts/virtual-display.sh)
echo "Running the tour: ${runner[*]:+${runner[*]} }build/stage/bin/hostrun ${tour#"$PWD"/}"
status=0
"${runner[@]}" "$hostrun" "$tour" > "$transcript" 2>&1 || status=$?
scripts/tour-summary.sh "$transcript" "$tour" "$status" || exit 1

if [ -n "$map" ]; then
  echo "run.sh: a display is needed to open $map for interactive use (DISPLAY is not set);" >&2
  echo "        the tour ran on a virtual display instead." >&2
  exit 1
fi
if ((interactive)) && has_display; then
  open_for_person "the sample map" "$sample_map" "$PWD/build/sample-transcript.txt"
fi
