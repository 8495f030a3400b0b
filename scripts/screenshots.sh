#!/usr/bin/env bash
# Takes the pictures of the README and the user guide again: runs a staged
# hostrun on the sample map under a virtual display of its own (so that every
# run has the same screen) with data/samples/screenshots.hostrun, and writes
# the pictures into a folder.
#   scripts/screenshots.sh [STAGE [FOLDER]]
# STAGE is an installed layout (default build/stage, which ./run.sh makes);
# FOLDER receives the pictures listed below (default docs/images).
# Each run starts from a fresh user registry, so that the pictures show the
# default preferences (the GeoTool's hint switched off). The markup editor's
# picture shows when its markup was made, which differs from run to run.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
stage=$(realpath -- "${1:-$root/build/stage}")
folder=$(realpath -m -- "${2:-$root/docs/images}")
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
# No animations (a button fading to its new state for a fifth of a second)
# and a text cursor that does not blink: each picture shows the windows'
# state as it is, the same in every run.
mkdir -p "$XDG_CONFIG_HOME/gtk-3.0"
printf '[Settings]\ngtk-enable-animations = false\ngtk-cursor-blink = false\n' \
  > "$XDG_CONFIG_HOME/gtk-3.0/settings.ini"
cp "$root/data/samples/screenshots.hostrun" "$work/"
# In the order the script takes them.
pictures=(main-job.png viewer-measure.png locate.png measure.png identify.png markup-editor.png
  georegistration.png)
# A display of its own even when one is there: the same screen each run.
env -u DISPLAY -u WAYLAND_DISPLAY "$root/scripts/virtual-display.sh" \
  "$hostrun" --script "$work/screenshots.hostrun" "$sample_map" > "$work/transcript.txt" 2>&1 || {
  echo "screenshots: hostrun failed; its transcript:" >&2
  cat "$work/transcript.txt" >&2
  exit 1
}
for picture in "${pictures[@]}"; do
  cp "$work/$picture" "$folder/$picture"
  echo "wrote ${folder#"$root"/}/$picture"
done
