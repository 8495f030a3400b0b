#!/usr/bin/env bash
# Takes the README's pictures again: runs a staged hostrun on the sample map
# under a virtual display of its own (so that every run has the same screen)
# with data/samples/screenshots.hostrun, and writes the pictures into a folder.
#   scripts/screenshots.sh [STAGE [FOLDER]]
# STAGE is an installed layout (default build/stage, which ./run.sh makes);
# FOLDER receives main-job.png and viewer-measure.png (default docs).
# Each run starts from a fresh user registry, so that the pictures show the
# default preferences (the GeoTool's hint switched off).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
stage=$(realpath -- "${1:-$root/build/stage}")
folder=$(realpath -m -- "${2:-$root/docs}")
hostrun=$stage/bin/hostrun
sample_map=$stage/share/vantorel/samples/sample-utm33.pdf
[ -x "$hostrun" ] || { echo "screenshots: no staged hostrun in $stage (run ./run.sh first)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset VANTOREL_PREFIX VANTOREL_COMMON_DIR VANTOREL_REGISTRY_DIR VANTOREL_HKLM_DIR
export XDG_CONFIG_HOME=$work/config TMPDIR=$work/tmp
mkdir -p "$XDG_CONFIG_HOME/vantorel" "$TMPDIR" "$folder"
printf '[Software\\PLOTWISE\\6.0\\Preferences]\n"GeoToolAwareness" = text:u"false\\0"\n' \
  > "$XDG_CONFIG_HOME/vantorel/hkcu.reg"
cp "$root/data/samples/screenshots.hostrun" "$work/"
# A display of its own even when one is there: the same screen each run.
env -u DISPLAY -u WAYLAND_DISPLAY "$root/scripts/virtual-display.sh" \
  "$hostrun" --script "$work/screenshots.hostrun" "$sample_map" > "$work/transcript.txt" 2>&1 || {
  echo "screenshots: hostrun failed; its transcript:" >&2
  cat "$work/transcript.txt" >&2
  exit 1
}
for picture in main-job.png viewer-measure.png; do
  cp "$work/$picture" "$folder/$picture"
  echo "wrote ${folder#"$root"/}/$picture"
done
