#!/usr/bin/env bash
# The cost of importing many markups and of deleting them again, as a person
# does it in the viewer: the staged hostrun on the sample map imports a KML
# file of N point placemarks spread over the map (written by ogr2ogr from
# GeoJSON) through "Import as Pinlores", answers the options dialog OK and
# lets the views paint what changed (`settle`); then "Delete Pinlores" takes
# every markup off the page again, answered OK and Yes, and the views
# paint. Each step's CPU time is the difference of the processor times that
# the viewer's own transcript gives around it (`show memory`: hostrun alone,
# all its threads), its wall time that of the moments the script's marks
# (`echo`) appear on the output. A step that took over half a second shows
# the progress window; no one presses its Cancel.
# N runs over 250, 1000, 2000 and 8000 markups (VANTOREL_BENCH_SIZES, a
# list of counts); each size is run VANTOREL_BENCH_REPEATS times (default
# 5), the sizes interleaved, and the medians and least values are printed,
# with the time a markup and the growth from each size to the next: the
# ratio of the times, and the power of the count that it amounts to (1
# where the time grows as the count does, 2 where it grows as its square).
# Runs on a virtual display when there is no DISPLAY. VANTOREL_BENCH_CPU=N
# pins hostrun to CPU N (taskset), so that it runs on one core.
# Usage: scripts/bench-import.sh (scripts/bench.sh import calls it)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

source scripts/bench-stage.sh bench-import "$@"

python3 - "$stage/bin/hostrun" "$stage/share/vantorel/samples/sample-utm33.pdf" "$work" \
  "${VANTOREL_BENCH_REPEATS:-5}" "${VANTOREL_BENCH_CPU:-}" "${VANTOREL_BENCH_SIZES:-250 1000 2000 8000}" <<'PYTHON'
import json, math, os, re, statistics, subprocess, sys, time

hostrun, sample, work, repeats, cpu, sizes = sys.argv[1:7]
repeats, sizes = int(repeats), [int(n) for n in sizes.split()]

def points(count):
    """count points on a grid over the part of the sample map between two
    of its places (15.0408 E 48.7080 N and 15.0680 E 48.7170 N)."""
    side = math.ceil(math.sqrt(count))
    west, east, south, north = 15.040778, 15.067975, 48.708026, 48.717009
    step = lambda i: i / max(side - 1, 1)
    return [(west + (east - west) * step(i % side), south + (north - south) * step(i // side)) for i in range(count)]

def write_kml(count):
    source, kml = os.path.join(work, f"points_{count}.geojson"), os.path.join(work, f"points_{count}.kml")
    features = [{"type": "Feature", "properties": {"name": f"P{i + 1}"},
                 "geometry": {"type": "Point", "coordinates": [x, y]}} for i, (x, y) in enumerate(points(count))]
    with open(source, "w") as f:
        json.dump({"type": "FeatureCollection", "features": features}, f)
    subprocess.run(["ogr2ogr", "-f", "KML", kml, source], check=True)
    return kml

marks = ("bench: import starts", "bench: import done", "bench: delete done")

def write_script(count, kml):
    script = os.path.join(work, f"import-{count}.hostrun")
    with open(script, "w") as f:
        f.write(f"""open "{sample}"
show memory
echo {marks[0]}
choose "{kml}"
menu PXRW:KrlqImportData
answer OK in Features
settle
echo {marks[1]}
show memory docs
expect "{count} annotations on the page"
menu PXRW:KrlqDelData
answer OK in "Select Annotation Types"
answer Yes
settle
echo {marks[2]}
show memory docs
expect " 0 annotations on the page"
""")
    return script

def run(script):
    """CPU and wall seconds of the import and of the delete."""
    words = (["taskset", "-c", cpu] if cpu else []) + [hostrun, "--script", script]
    child = subprocess.Popen(words, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    lines, seen = [], []
    for line in child.stdout:
        lines.append(line)
        if len(seen) < len(marks) and line.strip() == marks[len(seen)]:
            seen.append(time.monotonic())
    transcript = "".join(lines)
    if child.wait() != 0 or len(seen) != len(marks):
        sys.exit(f"bench-import: {' '.join(words)} failed:\n{transcript[-3000:]}")
    cpu_ms = [int(ms) for ms in re.findall(r"processor time (\d+) ms", transcript)]
    return ((cpu_ms[1] - cpu_ms[0]) / 1e3, seen[1] - seen[0]), ((cpu_ms[2] - cpu_ms[1]) / 1e3, seen[2] - seen[1])

scripts = {count: write_script(count, write_kml(count)) for count in sizes}
results = {count: [] for count in sizes}
for _ in range(repeats):
    for count in sizes:
        results[count].append(run(scripts[count]))

def column(count, step, kind, pick):
    return pick(r[step][kind] for r in results[count])

print(f"import and delete of N markups in hostrun on the sample map, {repeats} runs a size"
      f"{', on CPU ' + cpu if cpu else ''}: median (least)")
print(f"{'N':>6}  {'import CPU s':>16}  {'wall s':>14}  {'CPU/markup ms':>13}  {'delete CPU s':>16}  {'wall s':>14}")
for count in sizes:
    cells = []
    for step in (0, 1):
        for kind in (0, 1):
            cells.append(f"{column(count, step, kind, statistics.median):.2f} ({column(count, step, kind, min):.2f})")
        if step == 0:
            cells.append(f"{1e3 * column(count, 0, 0, statistics.median) / count:.3f}")
    print(f"{count:>6}  {cells[0]:>16}  {cells[1]:>14}  {cells[2]:>13}  {cells[3]:>16}  {cells[4]:>14}")
print("growth of the CPU time (medians): the ratio, and the power of the count it amounts to")
for small, large in zip(sizes, sizes[1:]):
    ratios = [column(large, step, 0, statistics.median) / column(small, step, 0, statistics.median)
              for step in (0, 1)]
    power = [math.log(ratio) / math.log(large / small) for ratio in ratios]
    print(f"{small:>6} -> {large:<6} import {ratios[0]:.2f}x (power {power[0]:.2f}),"
          f" delete {ratios[1]:.2f}x (power {power[1]:.2f})")
PYTHON
