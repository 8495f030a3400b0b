#!/usr/bin/env python3
"""Checks the generated sample map against GDAL and poppler: a sound PDF,
georeferenced in UTM zone 33N, whose neatline lies strictly inside the
raster's extent (so that the page has an off-map margin), and whose page
renders to more than one colour (so that a picture of it shows something).
The map carries the features it shows as feature data: the GeoPackage that
its catalog's GeoData names as a data source is attached, and GDAL reads from
it the features of the GeoJSON the map was drawn from.

usage: test_sample_map.py <sample PDF> <features GeoJSON>
"""

import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

PATH = None
FEATURES = None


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

    def test_feature_data_is_the_features_shown(self):
        objects = json.loads(run("qpdf", "--json", "--json-key=qpdf", PATH))["qpdf"][1]
        catalog = objects["obj:" + objects["trailer"]["value"]["/Root"]]["value"]
        geo_data = catalog["/PXRW:Info"]["/GeoData"]
        sources = [objects["obj:" + ref]["value"] for ref in geo_data["/DataSources"]]
        layers = [objects["obj:" + ref]["value"] for ref in geo_data["/Layers"]]
        self.assertEqual([(s["/DSType"], s["/URL"]) for s in sources], [("/GeoPackage", "u:sample-utm33-features.gpkg")])
        self.assertEqual([(l["/Table"], l["/DisplayField"], l["/DataSource"]) for l in layers],
                         [("u:features", "u:name", geo_data["/DataSources"][0])])
        with tempfile.TemporaryDirectory(prefix="sample-map-") as folder:
            package = os.path.join(folder, "features.gpkg")
            with open(package, "wb") as file:
                file.write(run("qpdf", "--show-attachment=sample-utm33-features.gpkg", PATH, text=False))
            read = json.loads(run("ogr2ogr", "-f", "GeoJSON", "/vsistdout/", package, "features"))
        with open(FEATURES, encoding="utf-8") as file:
            drawn = json.load(file)
        self.assertEqual([(f["properties"], f["geometry"]) for f in read["features"]],
                         [(f["properties"], f["geometry"]) for f in drawn["features"]])


if __name__ == "__main__":
    PATH = sys.argv.pop(1)
    FEATURES = sys.argv.pop(1)
    unittest.main()
