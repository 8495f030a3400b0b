#!/usr/bin/env bash
# The cost of cursor moves in the viewer as a person makes them: the staged
# hostrun on the sample map runs a script of 2 001 `move` commands spread
# over the map (so that the displayed texts change on every move), once
# with the installed plug-ins and once with an empty plug-ins folder
# (--plugins), and the same with a script of 1 move for the start-up. Each
# run's CPU time (user + system) and peak RSS are those of the hostrun
# process alone (wait4), without the virtual display's server. Every run is
# repeated (VANTOREL_BENCH_REPEATS, default 5) and the medians printed:
#   CPU per move with and without the plug-ins ((2 001-move run - 1-move
#   run) / 2 000), the plug-ins' share of a move (the difference), and the
#   start-up CPU and peak RSS with and without them.
# Runs on a virtual display when there is no DISPLAY. VANTOREL_BENCH_CPU=N
# pins hostrun to CPU N (taskset), as the other benchmarks are run here.
# Usage: scripts/bench-hostrun.sh (scripts/bench.sh hostrun calls it)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

stage=$PWD/build/bench-stage
if [ -z "${VANTOREL_BENCH_STAGED:-}" ]; then
  scripts/build.sh release >/dev/null
  rm -rf "$stage"
  cmake --install build/release --prefix "$stage" >/dev/null
  # The stand-in of the pinlore plug-in, as ./run.sh stages it.
  cmake --install build/release --prefix "$stage" --component stand-ins >/dev/null
  export VANTOREL_BENCH_STAGED=1
  if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec scripts/virtual-display.sh "$0" "$@"
  fi
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/bench-hostrun.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/no-plugins" "$work/config"

# sample-utm33.pdf is a page of 400 x 300 points whose map fills the
# neatline from (40, 40) to (360, 260): the moves step across it on two
# strides prime to its size, at half points.
write_moves() {
  local count=$1 file=$2
  awk -v n="$count" 'BEGIN {
    for (i = 0; i < n; ++i)
      printf "move %.1f %.1f\n", 40.5 + (i * 37) % 320, 40.5 + (i * 53) % 220
  }' > "$file"
}
write_moves 2001 "$work/moves.hostrun"
write_moves 1 "$work/one-move.hostrun"

# Each run starts from a user registry of its own, so that the plug-ins see
# their default preferences whatever this account has set.
unset VANTOREL_PREFIX VANTOREL_COMMON_DIR VANTOREL_REGISTRY_DIR VANTOREL_HKLM_DIR
export XDG_CONFIG_HOME=$work/config

python3 - "$stage/bin/hostrun" "$stage/share/vantorel/samples/sample-utm33.pdf" "$work" \
  "${VANTOREL_BENCH_REPEATS:-5}" "${VANTOREL_BENCH_CPU:-}" <<'EOF'
import os, statistics, subprocess, sys

hostrun, sample, work, repeats, cpu = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
moves = 2000  # beyond the first move

def run(script, plugins):
    """CPU seconds and peak RSS (KiB) of one hostrun run."""
    command = [hostrun, "--script", script, sample]
    if not plugins:
        command[1:1] = ["--plugins", os.path.join(work, "no-plugins")]
    if cpu:
        command = ["taskset", "-c", cpu] + command
    with open(os.path.join(work, "transcript.txt"), "w") as out:
        child = subprocess.Popen(command, stdout=out, stderr=subprocess.STDOUT)
        _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        with open(os.path.join(work, "transcript.txt")) as transcript:
            tail = transcript.read()[-2000:]
        sys.exit(f"bench-hostrun: {' '.join(command)} ended with status {child.returncode}:\n{tail}")
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss

def medians(plugins):
    full, start, rss = [], [], []
    for _ in range(repeats):
        full.append(run(os.path.join(work, "moves.hostrun"), plugins)[0])
        cpu_time, peak = run(os.path.join(work, "one-move.hostrun"), plugins)
        start.append(cpu_time)
        rss.append(peak)
    per_move = [(f - s) / moves for f, s in zip(full, start)]
    return statistics.median(per_move), statistics.median(start), statistics.median(rss)

with_move, with_start, with_rss = medians(True)
without_move, without_start, without_rss = medians(False)
print(f"hostrun on the sample map, {moves + 1} moves, median of {repeats} runs (CPU time of hostrun alone)")
print(f"{'':28}{'with plug-ins':>16}{'without':>12}{'plug-ins':>12}")
print(f"{'CPU per move (us)':28}{with_move * 1e6:16.1f}{without_move * 1e6:12.1f}{(with_move - without_move) * 1e6:12.1f}")
print(f"{'start-up CPU, 1 move (ms)':28}{with_start * 1e3:16.0f}{without_start * 1e3:12.0f}{(with_start - without_start) * 1e3:12.0f}")
print(f"{'peak RSS, 1 move (MiB)':28}{with_rss / 1024:16.1f}{without_rss / 1024:12.1f}{(with_rss - without_rss) / 1024:12.1f}")
EOF
