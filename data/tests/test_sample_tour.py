#!/usr/bin/env python3
"""Runs the build tree's hostrun with the geo plug-in on the sample map, as
./run.sh runs the staged one: the tour itself on the display this test runs
on (xvfb-run), and a short script without a display, where the plug-in shows
no windows and its boxes are answered on the error stream.

Each run has a registry of its own: the build tree's install folder
registered as the product's InstallPath in a fresh HKLM hive, and a fresh
HKCU (XDG_CONFIG_HOME), so that the plug-in sees its default preferences.

usage: test_sample_tour.py --hostrun P --register P --prefix D --common D
                           --install-folder D --tour F
"""

import argparse
import os
import subprocess
import sys
import tempfile
import unittest

ARGS = None
SUPPORT_FILE_MISSING = "A support file is missing"


class HostrunEnvironment:
    """A temporary folder holding both hives, and hostrun's command line."""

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

    def command(self, *args):
        plug_ins = os.path.join(ARGS.prefix, "lib/vantorel/plug-ins")
        return [ARGS.hostrun, "--plugins", plug_ins, *args]

    def write(self, name, text):
        path = os.path.join(self.folder.name, name)
        with open(path, "w", encoding="utf-8") as script:
            script.write(text)
        return path

    def run(self, *args, display=True):
        env = dict(self.env)
        if not display:
            env.pop("DISPLAY", None)
            env.pop("WAYLAND_DISPLAY", None)
        # A run that hangs is stopped by ctest's time-out.
        return subprocess.run(self.command(*args), env=env, capture_output=True, text=True)

    def close(self):
        self.folder.cleanup()


class SampleTour(unittest.TestCase):
    def setUp(self):
        self.hostrun = HostrunEnvironment()
        self.addCleanup(self.hostrun.close)

    def test_the_tour_passes_on_a_display(self):
        self.assertTrue(os.environ.get("DISPLAY"), "the tour needs a display: run under xvfb-run")
        run = self.hostrun.run(ARGS.tour)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn("plug-ins loaded: PXRW:GeoRegister", run.stdout)
        self.assertNotIn(SUPPORT_FILE_MISSING, run.stdout + run.stderr)

    def test_without_a_display_the_plug_in_loads_and_shows_no_window(self):
        script = self.hostrun.write("no-display.hostrun", "\n".join([
            "expect \"plug-ins loaded: PXRW:GeoRegister\"",
            "open " + os.path.join(os.path.dirname(ARGS.tour), "sample-utm33.pdf"),
            "move 100 100",
            "close",
            "expect \"closed view 1\"",
            ""]))
        run = self.hostrun.run(script, display=False)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        # Its boxes are answered by the seam's default answerer, no wx box.
        self.assertIn("message box \"Vantorel Toolbar\": The Pinlore Toolbar is required", run.stderr)
        self.assertNotIn("modal begin", run.stdout)
        self.assertNotIn(SUPPORT_FILE_MISSING, run.stdout + run.stderr)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for name in ("--hostrun", "--register", "--prefix", "--common", "--install-folder", "--tour"):
        parser.add_argument(name, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()
