#!/usr/bin/env bash
# Installs what is missing, makes the optimised build, and stages the installed
# layout in build/stage.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

scripts/setup.sh
scripts/build.sh release

stage=build/stage
rm -rf "$stage"
cmake --install build/release --prefix "$stage" > /dev/null
echo "Staged in $stage:"
if [ -d "$stage" ] && [ -n "$(find "$stage" -type f -print -quit)" ]; then
  (cd "$stage" && find . -type f | sort)
else
  echo "  (nothing to stage yet)"
fi
