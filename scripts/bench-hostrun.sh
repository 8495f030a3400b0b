#!/usr/bin/env bash
# The cost of cursor moves in the viewer as a person makes them: the staged
# hostrun on the sample map runs a script of 2 001 `move` commands spread
# over the map (so that the displayed texts change on every move), once
# with the installed plug-ins and once with an empty plug-ins folder
# (--plugins). Each script is run twice: with the moves one after the
# other, which times the plug-ins' handling of a move alone (the script's
# source is always ready, so GTK never lays out or paints in between), and
# with a `settle` after each move, which lets the event loop go quiet: the
# layout and paint that the move caused (GTK, pango, cairo, X11) are done
# before the next move, as between a person's moves, and counted with it.
# A settled move waits for the next frame of any window that the move asked
# to paint (GDK paints at most once a display refresh, so such a run takes
# about 1/60 s a move of real time); the coordinate displays paint the
# texts a move changes within the move and ask for no frame.
# A third run hands the session to the person (--interactive) and moves the
# real pointer over the page view with xdotool, 600 moves at 60 a second
# over the same points: the CPU time from the first move until the pointer
# has left the page view again, divided by the moves hostrun reported.
# A move costs far less than the start-up varies from run to run, so the
# moves are timed inside the run: the script marks the end of the first
# move and of the last with `echo`, and the CPU time hostrun has used so far
# (all its threads, /proc/PID/task/*/schedstat, in nanoseconds) is read as
# each mark appears on its output. A script of 1 move gives the start-up CPU
# (user + system, wait4) and peak RSS.
# Every run is repeated (VANTOREL_BENCH_REPEATS, default 5) and the medians
# printed, then the least values of the runs: CPU per move with and without
# the plug-ins, the plug-ins' share of a move (the difference), and the
# start-up CPU and peak RSS with and without them. Only hostrun is measured, not the virtual display's server.
# Runs on a virtual display when there is no DISPLAY. VANTOREL_BENCH_CPU=N
# pins hostrun to CPU N (taskset), as the other benchmarks are run here.
# Usage: scripts/bench-hostrun.sh (scripts/bench.sh hostrun calls it)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

source scripts/bench-stage.sh bench-hostrun "$@"
mkdir -p "$work/no-plugins"

# sample-utm33.pdf is a page of 400 x 300 points whose map fills the
# neatline from (40, 40) to (360, 260): the moves step across it on two
# strides prime to its size, at half points. The marks follow the first
# move and the last; a settled script settles after every move, before its
# mark.
write_moves() {
  local count=$1 file=$2 settle=${3:-}
  awk -v n="$count" -v settle="$settle" 'BEGIN {
    for (i = 0; i < n; ++i) {
      printf "move %.1f %.1f\n", 40.5 + (i * 37) % 320, 40.5 + (i * 53) % 220
      if (settle) print "settle"
      if (n > 1 && i == 0) print "echo bench: first move made"
    }
    if (n > 1) print "echo bench: last move made"
  }' > "$file"
}
write_moves 2001 "$work/moves.hostrun"
write_moves 2001 "$work/settled-moves.hostrun" settle
write_moves 1 "$work/one-move.hostrun"
echo "show screen" > "$work/screen.hostrun"

python3 - "$stage/bin/hostrun" "$stage/share/vantorel/samples/sample-utm33.pdf" "$work" \
  "${VANTOREL_BENCH_REPEATS:-5}" "${VANTOREL_BENCH_CPU:-}" <<'PYTHON'
import glob, os, re, statistics, subprocess, sys

hostrun, sample, work, repeats, cpu = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
moves = 2000  # timed: the moves after the first
marks = ("bench: first move made", "bench: last move made")

def command(script, plugins):
    words = [hostrun, "--script", os.path.join(work, script), sample]
    if not plugins:
        words[1:1] = ["--plugins", os.path.join(work, "no-plugins")]
    return (["taskset", "-c", cpu] if cpu else []) + words

def fail(words, why, transcript):
    sys.exit(f"bench-hostrun: {' '.join(words)}: {why}:\n{transcript[-2000:]}")

def cpu_seconds(pid):
    """The CPU time all threads of the process have used so far."""
    total = 0
    for stat in glob.glob(f"/proc/{pid}/task/*/schedstat"):
        try:
            with open(stat) as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass  # a thread that ended in between
    return total / 1e9

def moves_cpu(script, plugins):
    """CPU seconds hostrun spends on the timed moves of the script."""
    words = command(script, plugins)
    child = subprocess.Popen(words, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    seen, lines = [], []
    for line in child.stdout:
        lines.append(line)
        if len(seen) < 2 and line.strip() == marks[len(seen)]:
            seen.append(cpu_seconds(child.pid))
    status = child.wait()
    if status != 0:
        fail(words, f"ended with status {status}", "".join(lines))
    if len(seen) != 2:
        fail(words, "the marks of the moves are missing", "".join(lines))
    return seen[1] - seen[0]

pointer_moves = 600

def page_point_on_screen(transcript, i):
    """Where the ith move's page point is on the screen: the page of 400 x
    300 points shows at zoom 1 from the page view's top-left (the device y
    runs down from the page's top)."""
    at = re.search(r"page view at (-?\d+) (-?\d+) ", transcript)
    x, y = 40.5 + (i * 37) % 320, 40.5 + (i * 53) % 220
    return int(at.group(1)) + round(x), int(at.group(2)) + round(300 - y)

def pointer_cpu(plugins):
    """CPU seconds hostrun spends a move of the real pointer, and the moves."""
    words = command("screen.hostrun", plugins)
    words.insert(words.index("--script"), "--interactive")
    child = subprocess.Popen(words, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    lines = []
    def read_until(text):
        for line in child.stdout:
            lines.append(line)
            if text in line:
                return
        fail(words, f"no line holds {text!r}", "".join(lines))
    read_until("the session is the person's")
    transcript = "".join(lines)
    if "page view at " not in transcript:
        fail(words, "show screen names no page view", transcript)
    point = lambda i: [str(n) for n in page_point_on_screen(transcript, i)]
    # The first move, laid out and drawn before the timing starts.
    subprocess.run(["xdotool", "mousemove", *point(pointer_moves)], check=True)
    read_until("> move ")
    subprocess.run(["xdotool", "sleep", "0.5"], check=True)
    start, first = cpu_seconds(child.pid), len(lines)
    steps = []
    for i in range(pointer_moves):
        steps += ["mousemove", *point(i), "sleep", "0.0167"]
    subprocess.run(["xdotool", *steps], check=True)
    # Off the page view to its right: the leave marks the end.
    x, y, width = re.search(r"page view at (-?\d+) (-?\d+) (\d+) ", transcript).groups()
    subprocess.run(["xdotool", "mousemove", str(int(x) + int(width) + 20), str(int(y) + 10)], check=True)
    read_until("> leave")
    spent = cpu_seconds(child.pid) - start
    reported = sum(line.startswith("> move ") for line in lines[first:])
    found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(child.pid), "--name", "^$"],
                           capture_output=True, text=True).stdout.split()
    if not found:
        fail(words, "the application window is not found", "".join(lines))
    subprocess.run(["xdotool", "windowclose", found[0]], check=True)
    lines.append(child.stdout.read())
    if child.wait() != 0:
        fail(words, f"ended with status {child.returncode}", "".join(lines))
    if reported == 0:
        fail(words, "no pointer move was reported", "".join(lines))
    return spent / reported

def start_up(plugins):
    """CPU seconds and peak RSS (KiB) of a run of one move."""
    words = command("one-move.hostrun", plugins)
    child = subprocess.Popen(words, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    transcript = child.stdout.read()
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        fail(words, f"ended with status {child.returncode}", transcript)
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss

def medians(plugins):
    per_move, settled, pointer, start, rss = [], [], [], [], []
    for _ in range(repeats):
        per_move.append(moves_cpu("moves.hostrun", plugins) / moves)
        settled.append(moves_cpu("settled-moves.hostrun", plugins) / moves)
        pointer.append(pointer_cpu(plugins))
        cpu_time, peak = start_up(plugins)
        start.append(cpu_time)
        rss.append(peak)
    runs = (per_move, settled, pointer, start, rss)
    return [statistics.median(values) for values in runs], [min(values) for values in runs]

with_plugins, with_plugins_min = medians(True)
without, without_min = medians(False)
rows = (("CPU per move (us)", 1e6, "16.1f", "12.1f"),
        ("CPU per settled move (us)", 1e6, "16.1f", "12.1f"),
        ("CPU per pointer move (us)", 1e6, "16.1f", "12.1f"),
        ("start-up CPU, 1 move (ms)", 1e3, "16.0f", "12.0f"),
        ("peak RSS, 1 move (MiB)", 1 / 1024, "16.1f", "12.1f"))
print(f"hostrun on the sample map, {moves + 1} moves, median of {repeats} runs (CPU time of hostrun alone)")
print(f"{'':28}{'with plug-ins':>16}{'without':>12}{'plug-ins':>12}")
for (title, scale, wide, narrow), ours, theirs in zip(rows, with_plugins, without):
    print(f"{title:28}{ours * scale:{wide}}{theirs * scale:{narrow}}{(ours - theirs) * scale:{narrow}}")
print(f"the least of the {repeats} runs")
for (title, scale, wide, narrow), ours, theirs in zip(rows, with_plugins_min, without_min):
    print(f"{title:28}{ours * scale:{wide}}{theirs * scale:{narrow}}{(ours - theirs) * scale:{narrow}}")
PYTHON
