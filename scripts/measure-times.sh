#!/usr/bin/env bash
# Measures, cold, what a newcomer waits for on a two-core machine: a fresh
# clone of this checkout's committed state (HEAD) in a temporary folder, an
# empty compiler cache of its own, every step pinned to two cores.
#   scripts/measure-times.sh [build] [test]     (both when none is named)
#     build  the optimised build and its staging, as ./run.sh makes them
#            before the tour (scripts/build.sh release, cmake --install)
#     test   the whole ./test.sh
# For each it prints the wall seconds and the CPU seconds (user + system of
# every process it waited for), with the conditions: date, commit, CPU
# model, the cores used and the machine's, and the load average before and
# after (other work on the machine's other cores shows there). The output
# of each step goes to build/measure/<step>.log in this checkout.
# MEASURE_CPUS sets the cores (a taskset list, default 0,1). The packages
# must be installed already (scripts/setup.sh runs, untimed, before the
# build step; ./test.sh runs it itself): apt's downloads are not measured.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

steps=()
for arg in "$@"; do
  case "$arg" in
    build|test) steps+=("$arg") ;;
    *) echo "usage: scripts/measure-times.sh [build] [test]" >&2; exit 2 ;;
  esac
done
((${#steps[@]})) || steps=(build test)

cpus=${MEASURE_CPUS:-0,1}
commit=$(git rev-parse HEAD)
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "note: this checkout has uncommitted changes; the committed state ($commit) is measured"
fi
logs=$PWD/build/measure
mkdir -p "$logs"
work=$(mktemp -d "${TMPDIR:-/tmp}/vantorel-measure.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Nothing of the caller's build settings may reach the measured run.
unset VANTOREL_JOBS VANTOREL_WERROR CCACHE_BASEDIR CCACHE_NOHASHDIR CCACHE_SLOPPINESS

# timed LOG COMMAND...: runs COMMAND on the measured cores, its output to
# LOG, and prints "wall <s> cpu <s> user <s> system <s> status <n>". The CPU
# time is that of the processes COMMAND waited for, down the whole tree.
timed() {
  local log=$1
  shift
  python3 - "$log" taskset -c "$cpus" "$@" <<'EOF'
import resource, subprocess, sys, time
log, command = sys.argv[1], sys.argv[2:]
started = time.monotonic()
with open(log, "wb") as out:
    status = subprocess.call(command, stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
wall = time.monotonic() - started
used = resource.getrusage(resource.RUSAGE_CHILDREN)
print(f"wall {wall:.0f} cpu {used.ru_utime + used.ru_stime:.0f} "
      f"user {used.ru_utime:.0f} system {used.ru_stime:.0f} status {status}")
EOF
}

load() { cut -d' ' -f1-3 /proc/loadavg; }

# fresh NAME: prints the folder of a fresh clone of the commit.
fresh() {
  local clone=$work/$1
  git clone --quiet --no-local "$PWD" "$clone"
  git -C "$clone" checkout --quiet --detach "$commit"
  echo "$clone"
}

echo "date:      $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "commit:    $commit"
echo "CPU:       $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
echo "cores:     $(taskset -c "$cpus" nproc) used ($cpus) of $(nproc --all)"
echo "cache:     ccache empty (CCACHE_DIR in a fresh folder), fresh clone, no build folder"

status=0
for step in "${steps[@]}"; do
  clone=$(fresh "$step")
  export CCACHE_DIR=$work/ccache-$step   # empty: made now
  mkdir -p "$CCACHE_DIR"
  before=$(load)
  case "$step" in
    build)
      (cd "$clone" && scripts/setup.sh > "$logs/build-setup.log" 2>&1)
      result=$(cd "$clone" && timed "$logs/build.log" bash -c \
        'scripts/build.sh release && cmake --install build/release --prefix build/stage > /dev/null')
      what="optimised build and staging (scripts/build.sh release, cmake --install)" ;;
    test)
      result=$(cd "$clone" && timed "$logs/test.log" ./test.sh)
      what="./test.sh" ;;
  esac
  read -r _ wall _ cpu _ user _ system _ code <<<"$result"
  echo
  echo "$what"
  echo "  wall $wall s, CPU $cpu s (user $user s, system $system s), exit status $code"
  echo "  load average before: $before, after: $(load)"
  echo "  log: ${logs#"$PWD"/}/$step.log"
  if [ "$step" = test ]; then
    # test.sh's own summary: a line per phase and the totals.
    sed -n '/^==== summary ====$/,$p' "$logs/test.log" | sed 's/^/  /'
  fi
  ((code == 0)) || status=1
  rm -rf "$clone" "$work/ccache-$step"
done
exit "$status"
