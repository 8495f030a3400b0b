#!/usr/bin/env python3
"""Runs the build tree's hostrun with the geo plug-in on the sample map, as
./run.sh runs the staged one: the tour itself on the display this test runs
on (a virtual display), and short scripts without a display, where the plug-in shows
no windows, and without pinlore, whose box is answered on the error stream.

The tour's GPS part follows the positions of the mock file that ./run.sh
stages with it (gpsmock.txt in the run's temporary folder, the mock source
picked by tour-preferences.reg in its fresh HKCU); the test checks the flag
and the view's centre against the positions' page points, worked out with
cs2cs and the map's georeference read by gdalinfo.

The tour's Identify part clicks a feature with the FeatureSelection tool and
searches a keyword in the Identify window; the test finds the same features
in the GeoPackage attached to the map with ogrinfo (the features within the
tool's five pixels of the click, and those with the keyword in any column)
and checks that the window listed them and showed the first one's
attributes.

GeoTool pins a point of the map with the tool's clicks, scripted and by a
real pointer, and checks the frozen and released displays the same way.

OwnMap reads maps made with GDAL the way users make them (see the class).

MiniDisplays is the main job end to end: the two coordinate displays over
the map, for scripted cursor moves to known device points and for a real
pointer moved by xdotool while the person has the session. The texts they
must show are worked out here from the page points hostrun reports, with
the map's georeference read by gdalinfo, cs2cs for longitude and latitude
and GeoConvert for the MGRS reference.

Each run has a plug-ins folder laid out as the installed one (geo.api in
"plotwise", pinlore.api in "pinlore") and a registry of its own:
the build tree's install folder registered as the product's InstallPath in
a fresh HKLM hive, and a fresh HKCU (XDG_CONFIG_HOME), so that the plug-in
sees its default preferences.

usage: test_sample_tour.py --hostrun P --register P --pinlore P --prefix D
                           --common D --install-folder D --tour F
                           [SampleTour|MiniDisplays|GeoTool|OwnMap]
"""

import argparse
import ctypes
import ctypes.util
import json
import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

ARGS = None
SUPPORT_FILE_MISSING = "A support file is missing"
NO_VALUE = "-- --"
# How long a person's session may go without a line from hostrun before the
# test gives up on the line it waits for (a hang shows its output instead of
# running into ctest's time-out).
PERSON_WAIT_SECONDS = 60
# How many times a window is searched for while windows come and go.
WINDOW_SEARCHES = 5


class HostrunEnvironment:
    """A temporary folder holding the plug-ins and both hives, and hostrun's
    command line."""

    def __init__(self):
        self.folder = tempfile.TemporaryDirectory(prefix="sample-tour-")
        self.env = dict(os.environ)
        self.env.pop("VANTOREL_REGISTRY_DIR", None)
        self.env.update({
            "VANTOREL_HKLM_DIR": os.path.join(self.folder.name, "hklm"),
            "XDG_CONFIG_HOME": os.path.join(self.folder.name, "config"),
            "VANTOREL_PREFIX": ARGS.prefix,
            "VANTOREL_COMMON_DIR": ARGS.common,
        })
        os.makedirs(self.env["VANTOREL_HKLM_DIR"])
        os.makedirs(self.env["XDG_CONFIG_HOME"])
        registered = subprocess.run([ARGS.register, ARGS.install_folder], env=self.env,
                                    capture_output=True, text=True)
        if registered.returncode != 0:
            raise AssertionError("InstallPath not registered: " + registered.stderr)
        self.plug_ins = os.path.join(self.folder.name, "plug-ins")
        geo = os.path.join(ARGS.prefix, "lib/vantorel/plug-ins/plotwise/geo.api")
        # pinlore finds its toolbar icons beside the module as it was loaded.
        pinlore_icons = os.path.join(os.path.dirname(ARGS.pinlore), "icons")
        for module, below in ((geo, "plotwise/geo.api"), (ARGS.pinlore, "pinlore/pinlore.api"),
                              (pinlore_icons, "pinlore/icons")):
            os.makedirs(os.path.dirname(os.path.join(self.plug_ins, below)), exist_ok=True)
            os.symlink(module, os.path.join(self.plug_ins, below))

    def stage_tour_gps(self):
        """As ./run.sh stages the tour: the mock source's positions in a
        temporary folder of the run's own (TMPDIR) and the tour's
        preferences as its user hive."""
        samples = os.path.dirname(ARGS.tour)
        self.env["TMPDIR"] = os.path.join(self.folder.name, "tmp")
        os.makedirs(self.env["TMPDIR"])
        shutil.copy(os.path.join(samples, GPS_MOCK_FILE), self.env["TMPDIR"])
        os.makedirs(os.path.join(self.env["XDG_CONFIG_HOME"], "vantorel"))
        shutil.copy(os.path.join(samples, "tour-preferences.reg"),
                    os.path.join(self.env["XDG_CONFIG_HOME"], "vantorel/hkcu.reg"))

    def command(self, *args):
        return [ARGS.hostrun, "--plugins", self.plug_ins, *args]

    def write(self, name, text):
        path = os.path.join(self.folder.name, name)
        with open(path, "w", encoding="utf-8") as script:
            script.write(text)
        return path

    def start(self, *args):
        """hostrun running on the display, its output (and errors) a pipe."""
        return subprocess.Popen(self.command(*args), env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True)

    def run(self, *args, display=True, stdin=None):
        env = dict(self.env)
        if not display:
            env.pop("DISPLAY", None)
            env.pop("WAYLAND_DISPLAY", None)
        # A run that hangs is stopped by ctest's time-out.
        return subprocess.run(self.command(*args), env=env, input=stdin or "", capture_output=True, text=True)

    def close(self):
        self.folder.cleanup()


# The file the tour saves its copy of the map as.
TOUR_COPY = "sample-utm33-copy.pdf"
GPS_BUTTON = "PXRW:PLOTWISE_GPS_Button"
# The mock GPS source's positions, beside the tour.
GPS_MOCK_FILE = "gpsmock.txt"
# The GPS flag is drawn from 10 pixels before its point to 11 after it.
GPS_FLAG_BEFORE = 10
# The sample map's feature data, attached to it.
SAMPLE_PACKAGE = "sample-utm33-features.gpkg"
# The FeatureSelection tool picks what lies within this many device pixels
# of its click.
PICK_PIXELS = 5


def ogr_rows(package, sql):
    """The rows ogrinfo answers for the SQL (SQLite dialect, with its
    spatial functions): a {column: value text} each, in order."""
    rows = []
    for line in output_of("ogrinfo", "-ro", "-q", "-geom=NO", "-dialect", "SQLite", "-sql", sql,
                          package).splitlines():
        if line.startswith("OGRFeature("):
            rows.append({})
        field = re.match(r"^  (\S+) \(\w+\) = (.*)$", line)
        if field and rows:
            rows[-1][field.group(1)] = field.group(2)
    return rows


def qpdf_annotations(pdf):
    """The annotations of the file's pages as qpdf --json reads them (JSON
    version 2): references followed (a stream stands for its dictionary, and
    the links back to a parent or page are left out) and text strings as
    text."""
    shown = subprocess.run(["qpdf", "--json", "--json-key=qpdf", pdf], capture_output=True, text=True)
    if shown.returncode != 0:
        raise AssertionError("qpdf --json failed: " + shown.stderr)
    objects = json.loads(shown.stdout)["qpdf"][1]

    def value(item):
        if isinstance(item, str) and item.endswith(" R"):
            entry = objects["obj:" + item]
            return value(entry["value"] if "value" in entry else entry["stream"]["dict"])
        if isinstance(item, str) and item.startswith("u:"):
            return item[2:]
        if isinstance(item, list):
            return [value(element) for element in item]
        if isinstance(item, dict):
            return {key: value(element) for key, element in item.items() if key != "/Parent" and key != "/P"}
        return item

    root = value(objects["trailer"]["value"]["/Root"])
    return [annotation for page in root["/Pages"]["/Kids"] for annotation in page.get("/Annots", [])]


class SampleTour(unittest.TestCase):
    def setUp(self):
        self.hostrun = HostrunEnvironment()
        self.addCleanup(self.hostrun.close)

    def test_the_tour_passes_on_a_display(self):
        self.assertTrue(os.environ.get("DISPLAY"), "the tour needs a display: run under scripts/virtual-display.sh")
        # The tour as shipped, but saving its copy where this test can read
        # it afterwards ($OUT goes when the run ends).
        with open(ARGS.tour, encoding="utf-8") as shipped:
            tour = shipped.read()
        copy = os.path.join(self.hostrun.folder.name, TOUR_COPY)
        self.assertIn("save-as $OUT/" + TOUR_COPY, tour)
        tour = tour.replace("$SCRIPT_DIR", os.path.dirname(ARGS.tour)).replace("$OUT/" + TOUR_COPY, copy)
        self.hostrun.stage_tour_gps()
        run = self.hostrun.run(self.hostrun.write("tour.hostrun", tour))
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn("plug-ins loaded: PDFS:AddRovUder, PXRW:GeoRegister", run.stdout)
        self.assertNotIn(SUPPORT_FILE_MISSING, run.stdout + run.stderr)
        self.assertNotIn("Gtk-WARNING", run.stderr)
        self.check_kept_measurements(copy)
        self.check_gps_track(run.stdout)
        self.check_identify(run.stdout)
        self.check_summary(self.hostrun.write("tour-transcript.txt", run.stdout + run.stderr),
                           self.hostrun.write("tour-as-run.hostrun", tour))

    def check_summary(self, transcript, tour):
        """./run.sh's summary of the transcript: it passed, and each tour
        point's readout holds the coordinate displays' labels only, also once
        the locate, measure and Identify windows are open beside them."""
        summary = subprocess.run([ARGS.summary, transcript, tour, "0"], capture_output=True, text=True)
        self.assertEqual(summary.returncode, 0, summary.stdout + summary.stderr)
        lines = summary.stdout.splitlines()
        readouts = lines[lines.index("Readout of the displays at each tour point:") + 1:-1]
        # The five points on the map, the margin, the pinned point and the
        # locate window's point, at least.
        self.assertGreaterEqual(len(readouts), 8, summary.stdout)
        for readout in readouts:
            labels = [word for word in readout.split()[3:] if word.endswith(":")]
            self.assertTrue(labels, readout)
            self.assertLessEqual(set(labels), {"Lon:", "Lat:", "MGRS:"}, readout)

    def check_identify(self, output):
        """After the FeatureSelection tool's click, the Identify window
        lists the features ogrinfo finds within five pixels of the clicked
        point and shows the first one's attributes; after the keyword
        entered in its search field, those with the keyword in a column."""
        sample_map = os.path.join(os.path.dirname(ARGS.tour), "sample-utm33.pdf")
        oracle = DisplayOracle(sample_map)
        found = blocks(output)
        picked = [command for command, _ in found].index("tool FeatureSelection")
        click = next(i for i in range(picked, len(found)) if found[i][0].startswith("click "))
        zoom = float([c for c, _ in found[:click] if c.startswith("zoom ")][-1].split()[1])
        easting, northing = oracle.easting_northing(*map(float, found[click][0].split()[1:3]))
        radius = PICK_PIXELS * oracle.transform[1] / zoom
        with tempfile.TemporaryDirectory(prefix="sample-features-") as folder:
            package = os.path.join(folder, SAMPLE_PACKAGE)
            with open(package, "wb") as file:
                file.write(subprocess.run(["qpdf", f"--show-attachment={SAMPLE_PACKAGE}", sample_map],
                                          check=True, capture_output=True).stdout)
            picked_rows = ogr_rows(package, "SELECT * FROM features WHERE ST_Intersects(geom, ST_Buffer("
                                            f"MakePoint({easting!r}, {northing!r}, 32633), {radius!r})) ORDER BY fid")
            entered = next(i for i in range(click, len(found)) if found[i][0].startswith("enter Identify "))
            keyword = [c for c, _ in found[click:entered] if c.startswith("fill Identify ")][-1].split(" ", 3)[3]
            columns = " OR ".join(f"CAST(\"{column}\" AS TEXT) LIKE '%{keyword}%'" for column in picked_rows[0])
            searched_rows = ogr_rows(package, f"SELECT * FROM features WHERE {columns} ORDER BY fid")
        self.assertTrue(picked_rows, "ogrinfo finds nothing at the click")
        self.assertGreater(len(searched_rows), 1, "the keyword should find more than one feature")
        for after, rows in ((click, picked_rows), (entered, searched_rows)):
            listing = next(lines for command, lines in found[after:] if command == "show windows")
            items = [m.group(1) for m in (re.match(r'^\s+item "(.*)"$', line) for line in listing) if m]
            for row in rows:
                self.assertIn("  " + row["name"], items, f"{found[after][0]}: {listing}")
            for column, value in rows[0].items():
                self.assertIn(f"{column} | {value}", items, f"{found[after][0]}: {listing}")

    def check_gps_track(self, output):
        """After the tour's n-th wait for the view (`wait-for docs`), the
        flag and the view's centre are at the page point of the mock file's
        n-th distinct position: the middle pixel of the flag's last drawing
        and the centre `show docs` names lie within half a point of it. The button's second press stops
        tracking: the button is no longer marked."""
        oracle = DisplayOracle(os.path.join(os.path.dirname(ARGS.tour), "sample-utm33.pdf"))
        with open(os.path.join(os.path.dirname(ARGS.tour), GPS_MOCK_FILE), encoding="utf-8") as mock:
            lines = [line.split(",")[:2] for line in mock if line.strip()]
        # The file repeats its last position: the n-th wait sees the n-th
        # position that differs from the one before.
        positions = [p for i, p in enumerate(lines) if i == 0 or p != lines[i - 1]]
        found = blocks(output)
        waits = [i for i, (command, _) in enumerate(found) if command.startswith("wait-for docs ")]
        self.assertEqual(len(waits), len(positions), output)
        for at, (lon, lat) in zip(waits, positions):
            expected = oracle.page_point_of_position(float(lon), float(lat))
            drawing = next(lines for command, lines in found[at:] if command == "show drawing")
            docs = next(lines for command, lines in found[at:] if command == "show docs")
            view = next(m for m in (re.search(r"zoom (\S+), scroll (-?\d+) (-?\d+), centre (\S+) (\S+),", line)
                                    for line in docs) if m)
            zoom, scroll_x, scroll_y = float(view.group(1)), int(view.group(2)), int(view.group(3))
            forms = [m for m in (re.search(r"form (-?\d+) (-?\d+) ", line) for line in drawing) if m]
            self.assertTrue(forms, f"no flag drawn after {found[at][0]}: {drawing}")
            flag_x = int(forms[-1].group(1)) + GPS_FLAG_BEFORE
            flag_y = int(forms[-1].group(2)) + GPS_FLAG_BEFORE
            # The page's default matrix flips y: device y grows downwards.
            flag = ((flag_x + scroll_x) / zoom, oracle.page_height - (flag_y + scroll_y) / zoom)
            centre = (float(view.group(4)), float(view.group(5)))
            for name, point in (("flag", flag), ("centre", centre)):
                self.assertLessEqual(abs(point[0] - expected[0]), 0.5, f"{name} {point}, position {expected}")
                self.assertLessEqual(abs(point[1] - expected[1]), 0.5, f"{name} {point}, position {expected}")
        presses = [i for i, (command, _) in enumerate(found) if command == "button " + GPS_BUTTON]
        self.assertEqual(len(presses), 2, output)
        toolbar = next(lines for command, lines in found[presses[-1]:] if command == "show toolbar")
        self.assertEqual([line.strip() for line in toolbar if GPS_BUTTON in line],
                         [GPS_BUTTON + ' "GeoTrack": enabled'])

    def test_an_older_host_has_the_product_menus_toolbar_item(self):
        # Hosts before version 10 get "Show Vantorel Toolbar" in the
        # product's menu; it runs the host's View > Toolbars entry and is
        # titled by what choosing it does next.
        script = self.hostrun.write("toolbar-item.hostrun", "\n".join([
            "show menus",
            "expect \"&Hide Vantorel Toolbar (PXRW:ZELKShow): enabled\"",
            "menu PXRW:ZELKShow",
            "expect \"ran PXRW:ZELKShow\"",
            "show menus",
            "expect \"&Show Vantorel Toolbar (PXRW:ZELKShow): enabled\"",
            "menu Toolbars:PXRW:GISBar",
            "show menus",
            "expect \"&Hide Vantorel Toolbar (PXRW:ZELKShow): enabled\"",
            ""]))
        run = self.hostrun.run("--host-version", "9", script)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)

    def check_kept_measurements(self, pdf):
        """The tour's length and triangle, kept with "Convert to Pinlore",
        are a PolyLine and a Polygon of the saved copy's page, as qpdf reads
        them, each linked to its markup."""
        checked = subprocess.run(["qpdf", "--check", pdf], capture_output=True, text=True)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        annotations = qpdf_annotations(pdf)
        kept = {a["/Subtype"]: a for a in annotations if a.get("/Subtype") in ("/PolyLine", "/Polygon")}
        self.assertEqual(sorted(kept), ["/PolyLine", "/Polygon"], annotations)
        expected = {"/PolyLine": ([100, 100, 300, 200], "Polygonal Line"),
                    "/Polygon": ([100, 100, 300, 100, 300, 200, 100, 100], "Polygon")}
        for subtype, (vertices, subject) in expected.items():
            annotation = kept[subtype]
            self.assertEqual(annotation["/Vertices"], vertices, subtype)
            self.assertEqual(annotation["/Subj"], subject, subtype)
            self.assertEqual(annotation["/Rect"], [100, 100, 300, 200], subtype)
            self.assertEqual(annotation["/C"], [1, 0, 0], subtype)
            self.assertRegex(annotation["/PXRW:Info"].get("/TWX", ""), r"^TWXUUID-", subtype)

    def test_the_note_button_and_a_click_make_a_linked_text_annotation(self):
        """pinlore's markup toolbar and menus, its note button and a click on
        the map: one Text annotation, which the saved copy links to its
        markup, as qpdf reads it."""
        copy = os.path.join(self.hostrun.folder.name, "noted.pdf")
        shutil.copyfile(os.path.join(os.path.dirname(ARGS.tour), "sample-utm33.pdf"), copy)
        script = self.hostrun.write("note.hostrun", "\n".join([
            "open " + copy,
            "show toolbar",
            "show menus",
            "button \"PDFS:AddRovUder-Add Text\"",
            "click 200 150",
            "show docs",
            "save-as " + copy,
            ""]))
        run = self.hostrun.run(script, display=False)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn("PXRW:PinloreToolbar", run.stdout)
        texts = [a for a in qpdf_annotations(copy) if a.get("/Subtype") == "/Text"]
        self.assertEqual(len(texts), 1, run.stdout)
        self.assertRegex(texts[0]["/PXRW:Info"].get("/TWX", ""), r"^TWXUUID-")

    def test_without_a_display_the_plug_in_loads_and_shows_no_window(self):
        script = self.hostrun.write("no-display.hostrun", "\n".join([
            "expect \"plug-ins loaded: PDFS:AddRovUder, PXRW:GeoRegister\"",
            "open " + os.path.join(os.path.dirname(ARGS.tour), "sample-utm33.pdf"),
            "move 100 100",
            "close",
            "expect \"closed view 1\"",
            ""]))
        run = self.hostrun.run(script, display=False)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        # wx does not start: no box (the language warning is one), no window.
        self.assertNotIn("modal begin", run.stdout)
        self.assertNotIn("message box", run.stderr)
        self.assertNotIn(SUPPORT_FILE_MISSING, run.stdout + run.stderr)

    def test_without_pinlore_the_plug_in_says_so_on_the_error_stream(self):
        # Before wx starts, the seam's default answerer takes the box.
        os.remove(os.path.join(self.hostrun.plug_ins, "pinlore/pinlore.api"))
        run = self.hostrun.run(self.hostrun.write("no-pinlore.hostrun", "echo\n"), display=False)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn("plug-ins loaded: PXRW:GeoRegister\n", run.stdout)
        self.assertIn("message box \"Vantorel Toolbar\": The Pinlore Toolbar is required", run.stderr)


class InteractiveRun:
    """hostrun running a script that hands the session to a person, its
    output read line by line as it comes. A run that prints nothing for
    PERSON_WAIT_SECONDS while a line is awaited is stopped and fails, with
    what it printed."""

    def __init__(self, hostrun, *args):
        self.process = hostrun.start(*args)
        self.output = []
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line)
        self.lines.put(None)

    def read_until(self, text):
        """Reads up to the line holding text; None: to the end."""
        while True:
            try:
                line = self.lines.get(timeout=PERSON_WAIT_SECONDS)
            except queue.Empty:
                self.process.kill()
                raise AssertionError(f"hostrun printed nothing for {PERSON_WAIT_SECONDS} s while waiting "
                                     f"for {text or 'its end'!r}:\n" + self.text()) from None
            if line is None:
                if text is None:
                    return
                raise AssertionError(f"hostrun ended before printing {text!r}:\n" + self.text())
            self.output.append(line)
            if text is not None and text in line:
                return

    def window(self, name):
        """The id of the run's visible window with that title. The search
        walks the display's window tree, and a window the run destroys
        meanwhile (the plug-in's windows of a closed view go on an idle turn)
        fails it with an X error: it is searched again then."""
        search = ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.process.pid),
                  "--name", f"^{re.escape(name)}$"]
        for _ in range(WINDOW_SEARCHES - 1):
            result = subprocess.run(search, capture_output=True, text=True)
            if result.returncode == 0 and "X Error" not in result.stderr:
                return result.stdout.split()[0]
        return output_of(*search).split()[0]

    def finish(self):
        """Reads to the end; the exit status."""
        try:
            self.read_until(None)
        finally:
            self.stop()
        return self.process.returncode

    def stop(self, seconds=PERSON_WAIT_SECONDS):
        """Waits for the end, killing a run that does not come to one
        within the seconds."""
        try:
            self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()

    def text(self):
        return "".join(self.output)


def output_of(*args, stdin=None, env=None):
    result = subprocess.run(list(args), input=stdin, capture_output=True, text=True, env=env)
    if result.returncode != 0:
        raise AssertionError(f"{args[0]} failed: {result.stderr}")
    return result.stdout


class DisplayOracle:
    """The texts the two displays show for a page point of the sample map."""

    def __init__(self, sample_map):
        # At 72 dots an inch a raster pixel is a page point.
        info = json.loads(output_of("gdalinfo", "-json", "--config", "GDAL_PDF_DPI", "72", sample_map))
        self.transform = info["geoTransform"]
        self.page_height = info["size"][1]

    def easting_northing(self, page_x, page_y):
        g = self.transform
        column, row = page_x, self.page_height - page_y
        return g[0] + column * g[1] + row * g[2], g[3] + column * g[4] + row * g[5]

    def longitude_latitude(self, page_x, page_y):
        """The WGS 84 position of a page point (cs2cs)."""
        easting, northing = self.easting_northing(page_x, page_y)
        return tuple(map(float, output_of(
            "cs2cs", "-f", "%.9f", "EPSG:32633", "+to", "+proj=longlat", "+datum=WGS84",
            stdin=f"{easting!r} {northing!r}\n").split()[:2]))

    def page_point_of_position(self, lon, lat):
        """The page point of a WGS 84 position: cs2cs into the map's UTM
        zone, then the georeference backwards."""
        easting, northing = map(float, output_of(
            "cs2cs", "-f", "%.6f", "+proj=longlat", "+datum=WGS84", "+to", "EPSG:32633",
            stdin=f"{lon!r} {lat!r}\n").split()[:2])
        g = self.transform
        det = g[1] * g[5] - g[2] * g[4]
        dx, dy = easting - g[0], northing - g[3]
        column, row = (g[5] * dx - g[2] * dy) / det, (g[1] * dy - g[4] * dx) / det
        return column, self.page_height - row

    def texts(self, page_x, page_y):
        """(longitude, latitude) as the first display shows them by default
        ("DD MM.MMM" and the hemisphere), and the second one's MGRS text."""
        lon, lat = self.longitude_latitude(page_x, page_y)
        mgrs = output_of("GeoConvert", "-m", "-p", "0", stdin=f"{lat:.9f} {lon:.9f}\n").strip().replace(" ", "")
        return degrees_minutes(lon, "W", "E"), degrees_minutes(lat, "S", "N"), mgrs


def degrees_minutes(angle, negative, positive):
    thousandths = round(abs(angle) * 60000)
    degrees, minutes = divmod(thousandths, 60000)
    letter = negative if angle < 0 else positive
    return f"{degrees:02d} {minutes // 1000:02d}.{minutes % 1000:03d} {letter}"


# A coordinate text of either display: it must not show for a point off the map.
COORDINATE_TEXT = re.compile(r"^(\d+ \d\d\.\d{3} [EWNS]|\d{1,2}[C-X] ?[A-Z]{2}( ?\d+)+)$")


def blocks(output):
    """The output as (command, lines beneath it), in order."""
    found = []
    for line in output.splitlines():
        if line.startswith("> "):
            found.append((line[2:], []))
        elif found:
            found[-1][1].append(line)
    return found


def page_point(lines, device_x, device_y):
    for line in lines:
        match = re.search(rf"device {device_x} {device_y}, page (\S+) (\S+):", line)
        if match:
            return float(match.group(1)), float(match.group(2))
    raise AssertionError(f"no page point for device {device_x} {device_y} in {lines}")


def window_labels(lines):
    return [m.group(1) for m in (re.match(r'^\s+label "(.*)"$', line) for line in lines) if m]


class PersonRuns:
    """Runs of a script that hands the session to a person (a test case's
    mixin; the case has self.hostrun)."""

    def run_with_a_person(self, name, lines, person):
        """Runs the script, which hands the session over (interact); once it
        is theirs, person(pointer, read_until) acts through xdotool on the map's
        page view (pointer(x, y, *more) moves the pointer to page-view pixel
        x y, then runs the xdotool commands that follow), then the application
        window is closed. Answers hostrun's output, after checking that it
        ended well."""
        # Where the page view is on screen: below the window's bars.
        at = lines.index("interact")
        lines = lines[:at] + ["show screen"] + lines[at:]
        run = InteractiveRun(self.hostrun, self.hostrun.write(name, "\n".join(lines) + "\n"))
        try:
            run.read_until("the session is the person's")
            self.run = run
            left, top = screen_rect(self.screen_lines(), "page view")[:2]

            def pointer(x, y, *more):
                output_of("xdotool", "mousemove", str(left + x), str(top + y), *more)

            person(pointer, run.read_until)
            output_of("xdotool", "windowclose", run.window(""))
            status = run.finish()
        finally:
            # A failure on the way leaves the session running.
            run.stop(seconds=0)
        text = run.text()
        self.assertEqual(status, 0, text)
        self.assertNotIn(SUPPORT_FILE_MISSING, text)
        return text

    def screen_lines(self):
        """What the last `show screen` before the person's session printed."""
        shown = [lines for command, lines in blocks(self.run.text()) if command == "show screen"]
        self.assertTrue(shown, self.run.text())
        return shown[-1]


class MiniDisplays(PersonRuns, unittest.TestCase):
    # Device points at zoom 2: each is half a page point off a whole one,
    # 12.5 m off a whole metre, so that no text is on a rounding edge.
    INSIDE = [(203, 201), (581, 161), (401, 301), (121, 479), (691, 459)]
    OUTSIDE = (41, 41)  # in the margin, left of the map frame

    def setUp(self):
        self.hostrun = HostrunEnvironment()
        self.addCleanup(self.hostrun.close)
        self.sample_map = os.path.join(os.path.dirname(ARGS.tour), "sample-utm33.pdf")
        self.oracle = DisplayOracle(self.sample_map)

    def start_of_script(self):
        # The host names no language: the plug-in starts in English, without a box.
        return ["show windows", "expect \"no windows\"", "open " + self.sample_map, "zoom 2"]

    def check_point(self, move_lines, show_lines, device_point):
        page = page_point(move_lines, *device_point)
        labels = window_labels(show_lines)
        # The display groups the reference's parts; GeoConvert does not.
        shown = labels + [label.replace(" ", "") for label in labels]
        for text in self.oracle.texts(*page):
            self.assertIn(text, shown, f"device {device_point}, page {page}: {labels}")

    def test_the_displays_follow_scripted_cursor_moves(self):
        lines = self.start_of_script()
        for x, y in self.INSIDE + [self.OUTSIDE]:
            lines += [f"move {x} {y} device", "show windows"]
        lines.append("close")
        run = self.hostrun.run(self.hostrun.write("displays.hostrun", "\n".join(lines) + "\n"))
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertNotIn(SUPPORT_FILE_MISSING, run.stdout + run.stderr)

        found = blocks(run.stdout)
        moves = [i for i, (command, _) in enumerate(found) if command.startswith("move ")]
        self.assertEqual(len(moves), len(self.INSIDE) + 1, run.stdout)
        for at, point in zip(moves, self.INSIDE):
            self.assertEqual(found[at + 1][0], "show windows")
            self.check_point(found[at][1], found[at + 1][1], point)
        outside = window_labels(found[moves[-1] + 1][1])
        self.assertIn(NO_VALUE, outside, run.stdout)
        self.assertEqual([t for t in outside if COORDINATE_TEXT.match(t)], [], run.stdout)

    def test_the_displays_follow_a_persons_pointer(self):
        x, y = self.INSIDE[0]

        def person(pointer, read_until):
            pointer(x, y)
            read_until(f"> move {x} {y} device")
            read_until(f"device {x} {y}, page")

        text = self.run_with_a_person("interact.hostrun",
                                      self.start_of_script() + ["interact", "show windows", "close"], person)
        found = blocks(text)
        moved = [lines for command, lines in found if command == f"move {x} {y} device"]
        shown = [lines for command, lines in found if command == "show windows"]
        self.assertTrue(moved and shown, text)
        self.check_point(moved[-1], shown[-1], (x, y))

    def test_labels_show_from_the_start_and_no_reading_once_the_pointer_leaves(self):
        def person(pointer, read_until):
            x, y = self.INSIDE[0]
            pointer(x, y)
            read_until(f"device {x} {y}, page")
            # The screen's far corner lies outside the page view.
            output_of("xdotool", "mousemove", "1279", "1023")
            read_until("pointer left the page view")

        # As at the end of the tour: the map closed and opened again, then
        # the person has the session.
        text = self.run_with_a_person("leave.hostrun", self.start_of_script() + [
            "close", "open " + self.sample_map, "show windows", "interact", "show windows", "close"], person)
        shown = [window_labels(lines) for command, lines in blocks(text) if command == "show windows"]
        self.assertGreaterEqual(len(shown), 2, text)
        for labels in shown[-2:]:  # after the reopening, after the session
            for label in ("Lon:", "Lat:", "MGRS:"):
                self.assertIn(label, labels, text)
            self.assertEqual(labels.count(NO_VALUE), 3, text)
            self.assertEqual([t for t in labels if COORDINATE_TEXT.match(t)], [], text)

class GeoTool(PersonRuns, unittest.TestCase):
    """The GeoTool end to end: chosen with its toolbar button, which first
    shows the hint (answered OK), it pins a point with a click on the map:
    both displays freeze on the clicked point and the point is marked; the
    next click releases them at the point then clicked and takes the mark
    away. The texts are the oracle's for the page points hostrun reports."""

    PINNED, NEXT, LATER = MiniDisplays.INSIDE[2], MiniDisplays.INSIDE[0], MiniDisplays.INSIDE[1]

    def setUp(self):
        self.hostrun = HostrunEnvironment()
        self.addCleanup(self.hostrun.close)
        self.sample_map = os.path.join(os.path.dirname(ARGS.tour), "sample-utm33.pdf")
        self.oracle = DisplayOracle(self.sample_map)

    def assert_shows(self, show_lines, page, output):
        labels = window_labels(show_lines)
        shown = labels + [label.replace(" ", "") for label in labels]
        for text in self.oracle.texts(*page):
            self.assertIn(text, shown, f"page {page}: {labels}\n{output}")

    def marks(self, drawing_lines):
        """The rectangles of the forms drawn (the mark is one)."""
        found = (re.match(r"^\s+form (-?\d+) (-?\d+) (-?\d+) (-?\d+)$", line) for line in drawing_lines)
        return [tuple(map(int, m.groups())) for m in found if m]

    def assert_marked_at(self, drawing_lines, device_point, output):
        x, y = device_point
        marks = self.marks(drawing_lines)
        self.assertTrue(marks, output)
        for left, top, right, bottom in marks:
            self.assertTrue(left <= x <= right and top <= y <= bottom, f"{marks} at {device_point}\n{output}")

    def test_the_button_then_clicks_pin_and_release_the_displays(self):
        # The first click comes without a move: a scripted click moves the
        # cursor to its point first, as a person's pointer is there.
        pinned, following, later = (f"{x} {y} device" for x, y in (self.PINNED, self.NEXT, self.LATER))
        outside = "{} {} device".format(*MiniDisplays.OUTSIDE)
        lines = ["open " + self.sample_map, "zoom 2", "button PXRW:GeoTool", "show windows", "answer OK",
                 "show toolbar", "click " + pinned, "move " + following, "show windows", "draw", "show drawing",
                 "click " + following, "show windows", "draw", "show drawing", "move " + later, "show windows",
                 "move " + outside, "close"]
        run = self.hostrun.run(self.hostrun.write("geotool.hostrun", "\n".join(lines) + "\n"))
        output = run.stdout + run.stderr
        self.assertEqual(run.returncode, 0, output)
        found = blocks(run.stdout)
        self.assertEqual([command for command, _ in found], lines, output)
        out = dict(enumerate(lines_ for _, lines_ in found))

        # The hint, modal over the map, then the tool chosen.
        hint = "\n".join(out[3])
        self.assertIn('window "GeoTool"', hint)
        self.assertRegex(hint, r'window "GeoTool" at .* modal')
        self.assertIn('label "Single-clicking freezes and unfreezes the coordinate display.', hint)
        self.assertIn('check "Do not show this again" off', hint)
        self.assertIn('button "OK"', hint)
        self.assertIn("  tool Pxrw:GeoDisplayTool", out[4], output)
        self.assertIn('    PXRW:GeoTool "GeoTool": enabled, marked', out[5], output)

        # Pinned: frozen on the clicked point while the cursor moves on, the
        # mark drawn there (again with the page).
        self.assertIn("  cursor 1080", out[6], output)
        pinned_page = page_point(out[6], *self.PINNED)
        self.assert_shows(out[8], pinned_page, output)
        self.assert_marked_at(out[10], self.PINNED, output)

        # Released at the next click: the displays show that point, the page
        # is drawn without the mark, and they follow the cursor again.
        self.assertIn("  cursor 1072", out[11], output)
        self.assert_shows(out[12], page_point(out[7], *self.NEXT), output)
        self.assertEqual(self.marks(out[14]), [], output)
        self.assert_shows(out[16], page_point(out[15], *self.LATER), output)
        self.assertIn("  cursor arrow", out[17], output)

    def test_a_persons_click_pins_the_point_under_the_pointer(self):
        (x, y), (x2, y2) = self.PINNED, self.NEXT

        def person(pointer, read_until):
            pointer(x, y, "click", "1")
            read_until("cursor 1080")
            pointer(x2, y2)
            read_until(f"device {x2} {y2}, page")

        # No move before the session: the tool and the map as they start.
        text = self.run_with_a_person("pin.hostrun", [
            "open " + self.sample_map, "zoom 2", "tool Pxrw:GeoDisplayTool", "show drawing", "interact",
            "show windows", "show drawing", "close"], person)
        found = blocks(text)
        moved = [lines for command, lines in found if command == f"move {x} {y} device"]
        shown = [lines for command, lines in found if command == "show windows"]
        drawn = [lines for command, lines in found if command == "show drawing"]
        self.assertTrue(moved and shown and len(drawn) == 2, text)
        self.assert_shows(shown[-1], page_point(moved[0], x, y), text)
        self.assert_marked_at(drawn[-1], self.PINNED, text)


# A line of what the window shows (`show screen`, and the menus a person's
# session reports as they open) ends with the widget's screen rectangle.
SCREEN_RECT = re.compile(r"^\s*(.*?) at (-?\d+) (-?\d+) (\d+) (\d+)$")


def screen_rect(lines, prefix):
    """The screen rectangle (x, y, width, height) of the first line that
    starts with prefix, leading blanks aside."""
    for line in lines:
        match = SCREEN_RECT.match(line)
        if match and match.group(1).startswith(prefix):
            return tuple(int(match.group(i)) for i in range(2, 6))
    raise AssertionError(f"nothing on screen starts with {prefix!r}:\n" + "\n".join(lines))


def centre(rect):
    x, y, width, height = rect
    return x + width // 2, y + height // 2


def screen_pixels(x, y, width, height):
    """The colours (#RRGGBB) the screen shows in the rectangle, row by row,
    as ImageMagick's capture of the root window reads them."""
    text = output_of("import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}", "+repage", "-depth", "8", "txt:-")
    return [m.group(1).upper() for m in re.finditer(r"#([0-9A-Fa-f]{6})\b", text)]


def changed_pixels(before, after):
    return sum(1 for a, b in zip(before, after) if a != b)


# How many captures a check of what a tool drew takes at most: hostrun
# reports an input before the window paints what it made.
PAINT_CAPTURES = 50


def painted_change(capture, before):
    """How many pixels of capture() differ from before, once they differ at
    all (or the captures run out)."""
    changed = 0
    for _ in range(PAINT_CAPTURES):
        changed = changed_pixels(before, capture())
        if changed:
            break
    return changed


class OnScreenTools(PersonRuns, unittest.TestCase):
    """The plug-ins' tools reached the way a person reaches them: the
    viewer window's toolbar and menu bar clicked with a real pointer
    (xdotool), what the tools draw read from a capture of the screen, and
    the results checked against the oracles."""

    # Device points at zoom 2 on the map (see MiniDisplays).
    PINNED = (401, 301)
    # Right of and below the measure window, which opens over the view's top left.
    VERTICES = [(401, 301), (701, 401), (501, 481)]
    # Pixels around a point that its mark or vertex box covers.
    AROUND = 4

    def setUp(self):
        self.hostrun = HostrunEnvironment()
        self.addCleanup(self.hostrun.close)
        self.sample_map = os.path.join(os.path.dirname(ARGS.tour), "sample-utm33.pdf")
        self.oracle = DisplayOracle(self.sample_map)
        # The GeoTool's hint stays away, as once "Do not show this again" is ticked.
        os.makedirs(os.path.join(self.hostrun.env["XDG_CONFIG_HOME"], "vantorel"))
        with open(os.path.join(self.hostrun.env["XDG_CONFIG_HOME"], "vantorel/hkcu.reg"), "w") as hive:
            hive.write('[Software\\PLOTWISE\\6.0\\Preferences]\n"GeoToolAwareness" = text:u"false\\0"\n')

    def click_at(self, point, clicks=1):
        output_of("xdotool", "mousemove", str(point[0]), str(point[1]), "click", "--repeat", str(clicks),
                  "--delay", "80", "1")

    def around(self, origin, device):
        x, y = origin[0] + device[0] - self.AROUND, origin[1] + device[1] - self.AROUND
        return screen_pixels(x, y, 2 * self.AROUND + 1, 2 * self.AROUND + 1)

    def test_the_toolbars_geotool_pins_the_clicked_point_and_paints_its_mark(self):
        def person(pointer, read_until):
            screen = self.screen_lines()
            origin = screen_rect(screen, "page view")[:2]
            unmarked = self.around(origin, self.PINNED)
            self.click_at(centre(screen_rect(screen, 'PXRW:GeoTool "GeoTool"')))
            read_until("tool Pxrw:GeoDisplayTool")
            self.click_at((origin[0] + self.PINNED[0], origin[1] + self.PINNED[1]))
            read_until("cursor 1080")
            # Off the mark, so that the pointer hides none of it.
            output_of("xdotool", "mousemove", str(origin[0] + 40), str(origin[1] + 40))
            read_until("device 40 40")
            changed = painted_change(lambda: self.around(origin, self.PINNED), unmarked)
            self.assertGreater(changed, len(unmarked) // 4)

        text = self.run_with_a_person("geotool-button.hostrun", [
            "open " + self.sample_map, "zoom 2", "interact", "show windows", "show drawing",
            "close"], person)
        found = blocks(text)
        clicked = [lines for command, lines in found if command.startswith(f"click {self.PINNED[0]} {self.PINNED[1]}")]
        self.assertTrue(clicked, text)
        shown = [lines for command, lines in found if command == "show windows"][-1]
        labels = window_labels(shown)
        for expected in self.oracle.texts(*page_point(clicked[0], *self.PINNED)):
            self.assertIn(expected, labels + [label.replace(" ", "") for label in labels], text)

    def test_measure_length_from_the_flyout_paints_vertices_and_measures_the_line(self):
        def person(pointer, read_until):
            screen = self.screen_lines()
            origin = screen_rect(screen, "page view")[:2]
            self.click_at(centre(screen_rect(screen, "PXRW:PLOTWISE_MEASURE_Button flyout")))
            read_until("Measure Length (PXRW:PLOTWISE_MEASURE_Button)")
            menu = self.run.text().splitlines()
            self.click_at(centre(screen_rect([l for l in menu if "shown " in l],
                                             "shown PXRW:PLOTWISE_MEASURE_Button > GeoMeasure > Measure Length")))
            # Over the map (measuring takes no notice of the margin).
            output_of("xdotool", "mousemove", str(origin[0] + 300), str(origin[1] + 300))
            read_until("cursor 1078")
            points = [(origin[0] + x, origin[1] + y) for x, y in self.VERTICES]
            middles = [((a[0] + b[0]) // 2, (a[1] + b[1]) // 2) for a, b in zip(self.VERTICES, self.VERTICES[1:])]
            unmeasured = [self.around(origin, middle) for middle in middles]
            for point, (x, y) in zip(points[:-1], self.VERTICES):
                unmarked = self.around(origin, (x, y))
                self.click_at(point)
                read_until(f"click {x} {y}")
                # The pointer stays on the vertex: a capture of the screen leaves it out.
                self.assertGreater(painted_change(lambda: self.around(origin, (x, y)), unmarked), 4)
            # A double click places the last vertex and finishes the line.
            self.click_at(points[-1], clicks=2)
            read_until(f"click {self.VERTICES[-1][0]} {self.VERTICES[-1][1]} device double")
            # The finished line shows every segment.
            for middle, before in zip(middles, unmeasured):
                self.assertGreater(painted_change(lambda: self.around(origin, middle), before), 3, middle)

        text = self.run_with_a_person("measure-flyout.hostrun", [
            "open " + self.sample_map, "zoom 2", "interact", "show windows", "close"], person)
        found = blocks(text)
        pages = []
        for x, y in self.VERTICES:
            clicked = [lines for command, lines in found if command.startswith(f"click {x} {y}")]
            self.assertTrue(clicked, text)
            pages.append(page_point(clicked[0], x, y))
        # GeodSolve between the vertices' WGS 84 positions: the map's grid
        # length lies within 0.1 % of the ellipsoid's here.
        positions = [self.oracle.longitude_latitude(*page) for page in pages]
        geodesic = sum(float(output_of("GeodSolve", "-i", "-p", "3",
                                       stdin=f"{a[1]} {a[0]} {b[1]} {b[0]}\n").split()[2])
                       for a, b in zip(positions, positions[1:]))
        shown = "\n".join([lines for command, lines in found if command == "show windows"][-1])
        total = re.search(r'window "Measure Length".*?label "Length"\s+field "([\d.]+) m"', shown, re.S)
        self.assertTrue(total, shown)
        self.assertAlmostEqual(float(total.group(1)), geodesic, delta=geodesic * 0.001)
        # The finished line has no current segment; the last one placed has
        # its azimuth in degrees, with the degree sign. (A box's label is
        # listed after what it holds.)
        segments = re.search(r'label "Totals"(.*?)label "Current Segment"(.*?)label "Previous Segment"', shown, re.S)
        self.assertTrue(segments, shown)
        self.assertEqual(re.findall(r'field "(.*)"', segments.group(1)), ["", "", ""], shown)
        azimuth = re.search(r'label "Azimuth"\s+field "(.*)"', segments.group(2))
        self.assertTrue(azimuth and re.fullmatch(r"\d+\u00b0", azimuth.group(1)), shown)

    def test_every_item_and_button_a_script_reaches_is_on_screen(self):
        lines = ["open " + self.sample_map, "show menus", "show toolbar", "show screen", "close"]
        run = self.hostrun.run(self.hostrun.write("reach.hostrun", "\n".join(lines) + "\n"))
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        shown = dict(blocks(run.stdout))
        in_widgets = {SCREEN_RECT.sub(r"\1", line).strip() for line in shown["show screen"]}
        placed = {m.group(1).strip() for m in map(SCREEN_RECT.match, shown["show screen"]) if m}
        reached = [line.strip() for line in shown["show menus"][1:] + shown["show toolbar"][1:]]
        self.assertGreater(len(reached), 60, run.stdout)
        self.assertEqual([line for line in reached if line not in in_widgets], [], run.stdout)
        # The buttons are on screen, not only in the widget tree.
        buttons = [line.strip() for line in shown["show toolbar"][1:]
                   if line.strip() != "separator" and not line.strip().startswith("toolbar ")]
        self.assertEqual([button for button in buttons if button not in placed], [], run.stdout)

    def test_map_frames_opens_through_the_menu_bar(self):
        def person(pointer, read_until):
            screen = self.screen_lines()
            self.click_at(centre(screen_rect(screen, "menu Vanto&rel")))
            read_until("shown Vanto&rel > &Vantorel Toolbar (")
            output_of("xdotool", "mousemove", *map(str, centre(screen_rect(
                [l for l in self.run.text().splitlines() if "shown " in l], "shown Vanto&rel > &Vantorel Toolbar ("))))
            read_until("shown Vanto&rel > Vanto&rel > &Map Frames...")
            self.click_at(centre(screen_rect([l for l in self.run.text().splitlines() if "shown " in l],
                                             "shown Vanto&rel > Vanto&rel > &Map Frames...")))
            read_until("item PXRW:KRLQMapFrames")

        text = self.run_with_a_person("map-frames.hostrun", [
            "open " + self.sample_map, "interact", "show windows", "close"], person)
        self.assertIn('window "Map frame Manager"', text)


class OwnMap(unittest.TestCase):
    """Maps made the way users make them, with GDAL's tools (GeoTIFF, then
    its PDF driver with the ISO 32000 encoding, its default) at 72 dots an
    inch, so that a raster pixel is a page point; named on hostrun's command
    line, the moves on its standard input, in the "C" locale of a machine
    where no language was chosen. The displays are checked against
    gdaltransform (longitude and latitude on WGS 84) and GeoConvert (MGRS)."""

    WIDTH, HEIGHT = 600, 400
    # Whole page points: with 10 m pixels every one is a whole-metre position.
    POINTS = [(100, 100), (250, 200), (310, 55), (550, 350), (7, 393)]

    def setUp(self):
        self.hostrun = HostrunEnvironment()
        self.addCleanup(self.hostrun.close)
        # No language chosen: the process locale is "C".
        for name in ("LC_ALL", "LANGUAGE", "LC_MESSAGES"):
            self.hostrun.env.pop(name, None)
        self.hostrun.env["LANG"] = "C"

    def make_map(self, name, system, extent):
        tiff = os.path.join(self.hostrun.folder.name, name + ".tif")
        pdf = os.path.join(self.hostrun.folder.name, name + ".pdf")
        output_of("gdal_create", "-of", "GTiff", "-outsize", str(self.WIDTH), str(self.HEIGHT), "-bands", "1",
                  "-burn", "200", "-a_srs", system, "-a_ullr", *map(str, extent), tiff)
        output_of("gdal_translate", "-q", "-of", "PDF", "-co", "DPI=72", tiff, pdf)
        return tiff, pdf

    def read_points(self, pdf, points):
        """hostrun's readings of the page points: (page point, labels shown).
        The pointer then leaves the page view: the displays keep their labels
        and show no reading."""
        script = "".join(f"move {x} {y}\nshow windows\n" for x, y in points) + "leave\nshow windows\n"
        run = self.hostrun.run("--script", "-", pdf, stdin=script)
        output = run.stdout + run.stderr
        self.assertEqual(run.returncode, 0, output)
        self.assertNotIn("This language", output)
        self.assertNotIn("modal begin", output)
        self.assertNotIn("Gtk-WARNING", output)
        self.assertNotIn(SUPPORT_FILE_MISSING, output)
        found = blocks(run.stdout)
        moves = [i for i, (command, _) in enumerate(found) if command.startswith("move ")]
        self.assertEqual(len(moves), len(points), run.stdout)
        readings = []
        for at, (x, y) in zip(moves, points):
            self.assertEqual(found[at + 1][0], "show windows", run.stdout)
            match = re.search(r", page (\S+) (\S+):", "\n".join(found[at][1]))
            self.assertTrue(match, found[at])
            readings.append(((float(match.group(1)), float(match.group(2))), window_labels(found[at + 1][1])))
        self.assertEqual([command for command, _ in found[-2:]], ["leave", "show windows"], run.stdout)
        left = window_labels(found[-1][1])
        self.assertEqual(left.count(NO_VALUE), 3, run.stdout)
        for label in ("Lon:", "Lat:", "MGRS:"):
            self.assertIn(label, left, run.stdout)
        return readings

    def lon_lat(self, tiff, pages):
        """gdaltransform's longitude and latitude of the page points."""
        pixels = "".join(f"{x!r} {self.HEIGHT - y!r}\n" for x, y in pages)
        numbers = output_of("gdaltransform", "-t_srs", "+proj=longlat +datum=WGS84", tiff, stdin=pixels).split()
        return [(float(numbers[i]), float(numbers[i + 1])) for i in range(0, len(numbers), 3)]

    def check(self, readings, lon_lats, mgrs_texts):
        self.assertEqual(len(lon_lats), len(readings))
        self.assertEqual(len(mgrs_texts), len(readings))
        for (page, labels), (lon, lat), mgrs in zip(readings, lon_lats, mgrs_texts):
            shown = labels + [label.replace(" ", "") for label in labels]
            for text in (degrees_minutes(lon, "W", "E"), degrees_minutes(lat, "S", "N"), mgrs):
                self.assertIn(text, shown, f"page {page}: {labels}")

    def test_a_state_plane_map_in_us_feet(self):
        tiff, pdf = self.make_map("long-island", "EPSG:2263", (980000, 200000, 986000, 196000))
        readings = self.read_points(pdf, self.POINTS)
        lon_lats = self.lon_lat(tiff, [page for page, _ in readings])
        geoconvert = "".join(f"{lat:.9f} {lon:.9f}\n" for lon, lat in lon_lats)
        mgrs = output_of("GeoConvert", "-m", "-p", "0", stdin=geoconvert).split()
        self.check(readings, lon_lats, mgrs)

    def test_whole_metre_points_of_a_southern_utm_map(self):
        # A truncating text must not fall a metre short of a whole-metre position.
        tiff, pdf = self.make_map("sydney", "EPSG:32756", (300000, 6200000, 306000, 6196000))
        readings = self.read_points(pdf, self.POINTS)
        pages = [page for page, _ in readings]
        utm = "".join(f"56s {300000 + 10 * x:.0f} {6196000 + 10 * y:.0f}\n" for x, y in pages)
        mgrs = output_of("GeoConvert", "-m", "-p", "0", stdin=utm).split()
        self.check(readings, self.lon_lat(tiff, pages), mgrs)


def request_close(window_id):
    """Sends the window what a window manager's close button sends (the
    WM_DELETE_WINDOW message of WM_PROTOCOLS); none runs on the virtual
    display."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    display = x11.XOpenDisplay(None)
    if not display:
        raise AssertionError("cannot open the display to send a close request")
    try:
        event = Event()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window_id
        event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        x11.XSendEvent(display, window_id, 0, 0, ctypes.byref(event))
        x11.XSync(display, 0)
    finally:
        x11.XCloseDisplay(display)


# The ways a person's session closes a window here: the window manager's
# close button, and (without one) another program destroying or unmapping
# the window.
CLOSE_WAYS = {
    "delete request": lambda window: request_close(int(window)),
    "destroyed": lambda window: output_of("xdotool", "windowclose", window),
    "unmapped": lambda window: output_of("xdotool", "windowunmap", window),
}
X_ERROR = "X Window System error"


class ClosingWindows(unittest.TestCase):
    """A person ends the session by closing a window: the run ends cleanly
    (exit 0, no X error, no sanitizer report), although the geo plug-in's
    wx windows (the displays over the map, a box's parent) were adopted into
    the closed window."""

    def setUp(self):
        self.hostrun = HostrunEnvironment()
        self.addCleanup(self.hostrun.close)
        self.sample_map = os.path.join(os.path.dirname(ARGS.tour), "sample-utm33.pdf")

    def assert_clean_end(self, run, status, last_line):
        text = run.text()
        self.assertEqual(status, 0, text)
        self.assertIn(last_line, text)
        self.assertNotIn(X_ERROR, text)
        self.assertNotIn("Sanitizer", text)

    def open_move_close(self, close):
        """Opens the map, moves over it (the displays are made), then closes
        the map's window: the view closes, and with it the session and the
        run."""
        script = self.hostrun.write("close.hostrun", "\n".join([
            f"open {self.sample_map}", "move 100 100", "show windows", ""]))
        run = InteractiveRun(self.hostrun, "--interactive", script)
        run.read_until("the session is the person's")
        CLOSE_WAYS[close](run.window("sample-utm33.pdf"))
        status = run.finish()
        self.assert_clean_end(run, status, "the last document window was closed")
        self.assertIn('label "Lon:"', run.text())
        self.assertIn("notification ViewClosed", run.text())

    def test_closing_the_maps_window_ends_the_run(self):
        for close in CLOSE_WAYS:
            with self.subTest(close=close):
                self.open_move_close(close)

    def test_open_move_close_exit_rounds(self):
        # The run that crashed at exit: the map's window destroyed under the
        # displays adopted into it. Rounds for the sanitizer build on two
        # cores; VANTOREL_STRESS_SCALE multiplies them for a soak.
        rounds = 2 * int(os.environ.get("VANTOREL_STRESS_SCALE") or "1")
        for round_number in range(rounds):
            with self.subTest(round=round_number):
                self.open_move_close("destroyed")

    def test_the_box_answered_by_the_person_and_the_application_window_closed(self):
        # A language the plug-in lacks: it says so in a box while it starts.
        # The script only opens the map: the box stays up and the session is
        # handed over once the person has answered it (a session run inside
        # the box's loop would keep that loop from ever ending); the person
        # presses OK, then closes the application window.
        script = self.hostrun.write("box.hostrun", f"open {self.sample_map}\n")
        for close in CLOSE_WAYS:
            with self.subTest(close=close):
                run = InteractiveRun(self.hostrun, "--interactive", "--language", "xx-XX", script)
                run.read_until("view 1: sample-utm33.pdf")
                box = run.window("Vantorel Toolbar")
                output_of("xdotool", "windowraise", box)
                geometry = dict(line.split("=") for line in
                                output_of("xdotool", "getwindowgeometry", "--shell", box).split())
                # OK: the one button, centred at the foot of the box.
                output_of("xdotool", "mousemove", "--window", box, str(int(geometry["WIDTH"]) // 2),
                          str(int(geometry["HEIGHT"]) - 28), "click", "1")
                run.read_until("the session is the person's")
                CLOSE_WAYS[close](run.window(""))
                status = run.finish()
                self.assert_clean_end(run, status, "the application window was closed")
                self.assertIn("modal end 1", run.text())


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for name in ("--hostrun", "--register", "--pinlore", "--prefix", "--common", "--install-folder", "--tour",
                 "--summary"):
        parser.add_argument(name, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()
