#!/usr/bin/env python3
"""Checks every generated stamp library with qpdf --check, and that its
"Pages" name tree names each of its pages with a "name=label" key (read back
through qpdf's JSON view of the file).

usage: test_stamps.py <stamp PDF>...
"""

import json
import shutil
import subprocess
import sys
import unittest

PATHS = []


def qpdf(*args):
    return subprocess.run(["qpdf", *args], capture_output=True, text=True)


class StampLibraries(unittest.TestCase):
    def test_qpdf_installed(self):
        self.assertIsNotNone(shutil.which("qpdf"), "qpdf is missing (Debian package qpdf)")

    def test_every_library_passes_qpdf_check(self):
        self.assertTrue(PATHS)
        for path in PATHS:
            with self.subTest(path=path):
                result = qpdf("--check", path)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertIn("No syntax or stream encoding errors", result.stdout)

    def test_every_page_is_named(self):
        for path in PATHS:
            with self.subTest(path=path):
                result = qpdf("--json=1", "--json-key=pages", "--json-key=objects", path)
                self.assertEqual(result.returncode, 0, result.stderr)
                view = json.loads(result.stdout)
                pages = [page["object"] for page in view["pages"]]
                objects = view["objects"]
                named = {}
                self.collect(objects, objects["trailer"]["/Root"], named, set())
                self.assertEqual(sorted(named.values()), sorted(pages))
                for key in named:
                    name, _, label = key.partition("=")
                    self.assertTrue(name and label, key)

    def collect(self, objects, catalog_ref, named, seen):
        tree = objects[catalog_ref]["/Names"]["/Pages"]
        self.walk(objects, tree, named, seen)

    def walk(self, objects, ref, named, seen):
        self.assertNotIn(ref, seen)
        seen.add(ref)
        node = objects[ref]
        for kid in node.get("/Kids", []):
            self.walk(objects, kid, named, seen)
        items = node.get("/Names", [])
        for key, value in zip(items[0::2], items[1::2]):
            named[key] = value


if __name__ == "__main__":
    PATHS = sys.argv[1:]
    unittest.main(argv=sys.argv[:1])
