#!/usr/bin/env python3
"""The installed layout as a person gets it: the build installed with a
relative prefix (as ./run.sh stages it), then the installed hostrun started
with none of the variables that point at a layout set (VANTOREL_PREFIX,
VANTOREL_COMMON_DIR, the registry folders, XDG_CONFIG_HOME) and a home
folder of its own. It must find its prefix and common data folder from its
own place, load the plug-ins without the box that says a support file is
missing, and keep the user registry in the home folder's configuration.
It runs without a display: the plug-in's boxes then reach the error stream.

usage: test_staged_hostrun.py --cmake P --build-dir D
"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

ARGS = None
SUPPORT_FILE_MISSING = "A support file is missing"
LAYOUT_VARIABLES = ("VANTOREL_PREFIX", "VANTOREL_COMMON_DIR", "VANTOREL_REGISTRY_DIR", "VANTOREL_HKLM_DIR",
                    "XDG_CONFIG_HOME", "XDG_DATA_HOME", "DISPLAY", "WAYLAND_DISPLAY")


class StagedHostrun(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="staged-hostrun-")
        installed = subprocess.run([ARGS.cmake, "--install", ARGS.build_dir, "--prefix", "stage"],
                                   cwd=cls.folder.name, capture_output=True, text=True)
        if installed.returncode != 0:
            raise AssertionError("installation failed: " + installed.stdout + installed.stderr)
        cls.stage = os.path.join(cls.folder.name, "stage")

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_the_install_folder_is_registered_absolute(self):
        with open(os.path.join(self.stage, "share/vantorel/hklm.reg"), encoding="utf-8") as hive:
            match = re.search(r'"InstallPath" = text:u"(.*?)(\\0)?"$', hive.read(), re.MULTILINE)
        self.assertIsNotNone(match, "no InstallPath in the staged HKLM hive")
        self.assertEqual(match.group(1), os.path.join(self.stage, "lib/vantorel/geo/"))

    def test_with_no_variable_set_hostrun_finds_its_stage(self):
        home = os.path.join(self.folder.name, "home")
        os.makedirs(home, exist_ok=True)
        env = {name: value for name, value in os.environ.items() if name not in LAYOUT_VARIABLES}
        env["HOME"] = home
        sample_map = os.path.join(self.stage, "share/vantorel/samples/sample-utm33.pdf")
        script = "\n".join([
            'expect "view 1: sample-utm33.pdf, 1 page"',
            "move 100 100",
            "close",
            ""])
        run = subprocess.run([os.path.join(self.stage, "bin/hostrun"), "--script", "-", sample_map],
                             cwd=home, env=env, input=script, capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn("plug-ins loaded: PDFS:AddRovUder, PXRW:GeoRegister\n", run.stdout)
        self.assertNotIn(SUPPORT_FILE_MISSING, run.stdout + run.stderr)
        self.assertNotIn("message box", run.stderr)
        # The user registry is the person's own, below the home folder.
        self.assertTrue(os.path.isfile(os.path.join(home, ".config/vantorel/hkcu.reg")))
        self.assertFalse(os.path.exists(os.path.join(self.stage, "config")))
        self.assertFalse(os.path.exists(os.path.join(self.stage, "share/vantorel/hkcu.reg")))

    # The pictures scripts/screenshots.sh takes: the viewer's, the whole
    # viewer window (as wide as its 800 pixel view, taller by its bars), and
    # each of one plug-in window, smaller than the viewer.
    VIEWER_PICTURES = ("main-job.png", "viewer-measure.png")
    WINDOW_PICTURES = ("locate.png", "measure.png", "identify.png", "markup-editor.png", "georegistration.png")

    def test_the_pictures_are_taken_again_from_the_stage(self):
        """scripts/screenshots.sh on this stage writes every picture and
        nothing else: each a PNG that gdalinfo reads, of a plausible size,
        and not of one colour (a window not painted would be)."""
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../scripts/screenshots.sh")
        pictures = os.path.join(self.folder.name, "pictures")
        env = {name: value for name, value in os.environ.items() if name not in LAYOUT_VARIABLES}
        taken = subprocess.run([script, self.stage, pictures], env=env, capture_output=True, text=True)
        self.assertEqual(taken.returncode, 0, taken.stdout + taken.stderr)
        self.assertEqual(sorted(os.listdir(pictures)), sorted(self.VIEWER_PICTURES + self.WINDOW_PICTURES))
        # The statistics are not kept beside the pictures.
        gdal_env = dict(os.environ, GDAL_PAM_ENABLED="NO")
        for name in self.VIEWER_PICTURES + self.WINDOW_PICTURES:
            with self.subTest(picture=name):
                info = json.loads(subprocess.run(["gdalinfo", "-json", "-stats", os.path.join(pictures, name)],
                                                 capture_output=True, text=True, check=True, env=gdal_env).stdout)
                self.assertEqual(info["driverShortName"], "PNG")
                width, height = info["size"]
                if name in self.VIEWER_PICTURES:
                    self.assertEqual(width, 800)
                    self.assertGreater(height, 600 + 40)
                else:
                    self.assertTrue(150 <= width < 800 and 100 <= height <= 800, (width, height))
                self.assertTrue(any(band["minimum"] < band["maximum"] for band in info["bands"]), info["bands"])

def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--build-dir", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()
