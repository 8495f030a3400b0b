#!/usr/bin/env bash
# Installs every Debian package listed in scripts/packages.txt that is missing.
# Idempotent: apt-get runs (with one update first) only when something is
# missing. Its log goes to build/setup-apt.log; the terminal gets a line a
# package set up, and the log's end when the installation fails.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")

wanted=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  wanted+=("$pkg")
done < "$here/packages.txt"

# One dpkg-query for the whole list: it prints the packages it knows and
# complains (exit status 1) about the others, which are missing too.
declare -A installed=()
while read -r pkg status; do
  [[ "$status" == "install ok installed" ]] && installed[$pkg]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null || true)
missing=()
for pkg in "${wanted[@]}"; do
  [[ -n "${installed[$pkg]:-}" ]] || missing+=("$pkg")
done

sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)

# apt-get's lines go to the log; the terminal gets the download's size and
# one line a package set up, counted against the total apt announces
# ("N upgraded, N newly installed").
show_install_progress() {
  awk '
    / newly installed/ { split($0, counts, /[^0-9]+/); total = counts[1] + counts[2] }
    /^Need to get / { printf "  %s\n", $0; fflush() }
    /^Setting up / { printf "  [%d/%s] set up %s\n", ++done, (total ? total : "?"), $3; fflush() }
  '
}

if ((${#missing[@]})); then
  echo "Installing ${#missing[@]} missing packages and what they need: ${missing[*]}"
  mkdir -p "$root/build"
  log=$root/build/setup-apt.log
  export DEBIAN_FRONTEND=noninteractive
  echo "  updating the package lists (log: build/setup-apt.log)"
  if ! { "${sudo_cmd[@]}" apt-get update -q > "$log" 2>&1 &&
         "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" 2>&1 |
           tee -a "$log" | show_install_progress; }; then
    echo "error: package installation failed; the end of $log:" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
  echo "Installed (log: build/setup-apt.log)"
fi

# A decimal-comma locale, so that the tests proving number texts never depend
# on the process locale have one to switch to.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf8$'; then
  "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "warning: could not generate de_DE.UTF-8" >&2
fi
