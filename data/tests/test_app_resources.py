#!/usr/bin/env python3
"""Checks the generated application resources with unzip: resource.zip
lists every picture the plug-in loads (the wx test of the plug-in's windows
reads each one as wx does) and passes unzip's own test; every
help book holds its project file, contents, index and the topic pages its
contents name.

usage: test_app_resources.py <resource.zip> <help book>...
"""

import os
import re
import shutil
import subprocess
import sys
import unittest

ZIP = None
BOOKS = []


def unzip(*args):
    return subprocess.run(["unzip", *args], capture_output=True)


def listed_names(path):
    """Member names from `unzip -l` (the last column of each member line)."""
    result = unzip("-l", path)
    if result.returncode != 0:
        raise AssertionError(result.stderr.decode())
    names = []
    for line in result.stdout.decode().splitlines():
        match = re.match(r"\s*\d+\s+\d{4}-\d\d-\d\d\s+\d\d:\d\d\s+(\S.*)$", line)
        if match:
            names.append(match.group(1))
    return names


class ResourceArchive(unittest.TestCase):
    def test_unzip_installed(self):
        self.assertIsNotNone(shutil.which("unzip"), "unzip is missing (Debian package unzip)")

    def test_lists_every_picture(self):
        expected = {"%d.bmp" % number for number in range(2044, 2098)}
        expected |= {"geoinfo_on.bmp", "geoinfo_on_bold.bmp", "Cxlt-Toolbar.bmp", "icon2.ico"}
        self.assertEqual(set(listed_names(ZIP)), expected)

    def test_members_are_intact_bitmaps(self):
        result = unzip("-t", ZIP)
        self.assertEqual(result.returncode, 0, result.stdout.decode())
        for name in ("2044.bmp", "2097.bmp", "Cxlt-Toolbar.bmp"):
            with self.subTest(name=name):
                data = unzip("-p", ZIP, name).stdout
                self.assertEqual(data[:2], b"BM")
                self.assertEqual(int.from_bytes(data[2:6], "little"), len(data))
        # One icon whose image runs to the end of the file.
        data = unzip("-p", ZIP, "icon2.ico").stdout
        self.assertEqual(data[:6], b"\0\0\1\0\1\0")
        size, offset = int.from_bytes(data[14:18], "little"), int.from_bytes(data[18:22], "little")
        self.assertEqual(offset + size, len(data))


class HelpBooks(unittest.TestCase):
    def test_books_hold_project_contents_and_pages(self):
        self.assertEqual(len(BOOKS), 2)
        for path in BOOKS:
            stem = os.path.splitext(os.path.basename(path))[0]
            with self.subTest(book=stem):
                self.assertIn(stem, ("Vantorel_Toolbar", "Vantorel_Toolbar_Web"))
                self.assertEqual(os.path.basename(os.path.dirname(os.path.dirname(path))), "en-US")
                names = set(listed_names(path))
                for suffix in (".hhp", ".hhc", ".hhk"):
                    self.assertIn(stem + suffix, names)
                contents = unzip("-p", path, stem + ".hhc").stdout.decode()
                pages = set(re.findall(r'name="Local" value="([^"]+)"', contents))
                self.assertEqual(len(pages), 7)
                self.assertLessEqual(pages, names)
                self.assertIn("_Working_with_the_Vantorel_Orvanta_Toolbar/Using_the_GeoRegister_Tool.htm", pages)


if __name__ == "__main__":
    ZIP = sys.argv[1]
    BOOKS = sys.argv[2:]
    unittest.main(argv=sys.argv[:1])
