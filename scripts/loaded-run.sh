#!/usr/bin/env bash
# Runs the suite, or any command, on a few cores that busy loops share with
# it, as on a machine busy with other work: a check before landing that no
# test fails for time alone.
#   scripts/loaded-run.sh [-c CORES] [-n HOGS] [COMMAND [ARGS...]]
#     CORES    the cores the command and the hogs share (a taskset list,
#              default 0,1)
#     HOGS     how many busy loops run beside the command (default 2)
#     COMMAND  default ./test.sh; "ctest ..." runs ctest in build/test
# Examples:
#   scripts/loaded-run.sh                          # ./test.sh, two hogs on cores 0 and 1
#   scripts/loaded-run.sh -n 4 ctest -L gui -j 4 -R 'gui\.(ReadIn|CustomPage)$'
# The command and the hogs run at the same lowered priority (nice 10), so
# the hogs take their share of the cores from the command (each runnable
# process about an equal part) while the machine's other work keeps its
# own. The hogs stop when the command ends, and the script exits with the
# command's status after a line with its wall seconds and the load.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

cores=0,1
hogs=2
while getopts "c:n:" option; do
  case "$option" in
    c) cores=$OPTARG ;;
    n) hogs=$OPTARG ;;
    *) echo "usage: scripts/loaded-run.sh [-c CORES] [-n HOGS] [COMMAND [ARGS...]]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if ! [[ "$hogs" =~ ^[0-9]+$ ]]; then
  echo "loaded-run: HOGS must be a whole number, not '$hogs'" >&2
  exit 2
fi
if ! taskset -c "$cores" true 2>/dev/null; then
  echo "loaded-run: cannot run on cores '$cores' (taskset -c $cores)" >&2
  exit 2
fi
(($#)) || set -- ./test.sh
folder=.
if [[ "$1" == ctest ]]; then
  folder=build/test
  if [[ ! -f "$folder/CTestTestfile.cmake" ]]; then
    echo "loaded-run: $folder holds no tests: build it first (scripts/build.sh test)" >&2
    exit 2
  fi
fi

niceness=10
hog_pids=()
stop_hogs() {
  local pid
  for pid in "${hog_pids[@]}"; do
    kill "$pid" 2>/dev/null
  done
  for pid in "${hog_pids[@]}"; do
    wait "$pid" 2>/dev/null
  done
  hog_pids=()
}
trap stop_hogs EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

for ((i = 0; i < hogs; ++i)); do
  nice -n "$niceness" taskset -c "$cores" bash -c 'while :; do :; done' &
  hog_pids+=($!)
done

echo "loaded-run: $hogs hogs on cores $cores beside: $*"
started=$SECONDS
(cd "$folder" && exec nice -n "$niceness" taskset -c "$cores" "$@")
status=$?
stop_hogs
echo "loaded-run: $hogs hogs on cores $cores: exit status $status after $((SECONDS - started)) s" \
     "(load average $(cut -d ' ' -f 1-3 /proc/loadavg))"
exit "$status"
