#!/usr/bin/env python3
"""Checks the generated sample map against GDAL and poppler: a sound PDF,
georeferenced in UTM zone 33N, whose neatline lies strictly inside the
raster's extent (so that the page has an off-map margin), and whose page
renders to more than one colour (so that a picture of it shows something).

usage: test_sample_map.py <sample PDF>
"""

import json
import re
import subprocess
import sys
import unittest

PATH = None


def run(*args, text=True):
    result = subprocess.run(list(args), capture_output=True, text=text)
    if result.returncode != 0:
        raise AssertionError(f"{args[0]} failed: {result.stderr}")
    return result.stdout


class SampleMap(unittest.TestCase):
    def test_passes_qpdf_check(self):
        self.assertIn("No syntax or stream encoding errors", run("qpdf", "--check", PATH))

    def test_georeference_and_neatline(self):
        info = json.loads(run("gdalinfo", "-json", PATH))
        self.assertIn('ID["EPSG",32633]', info["coordinateSystem"]["wkt"])
        corners = info["cornerCoordinates"]
        west, north = corners["upperLeft"]
        east, south = corners["lowerRight"]
        neatline = info["metadata"][""]["NEATLINE"]
        points = [tuple(map(float, pair.split()))
                  for pair in re.search(r"\(\((.*)\)\)", neatline).group(1).split(",")]
        for x, y in points:
            self.assertTrue(west < x < east and south < y < north, (x, y, corners))

    def test_page_is_not_uniform(self):
        ppm = run("pdftoppm", "-r", "72", PATH, text=False)
        # Binary PPM: "P6", width, height, maximum value, then the samples.
        header = ppm.split(maxsplit=4)
        self.assertEqual(header[0], b"P6")
        self.assertEqual((int(header[1]), int(header[2])), (400, 300))
        samples = header[4]
        colours = {samples[i:i + 3] for i in range(0, len(samples), 3)}
        self.assertGreaterEqual(len(colours), 3)


if __name__ == "__main__":
    PATH = sys.argv.pop(1)
    unittest.main()
