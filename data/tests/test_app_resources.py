#!/usr/bin/env python3
"""Checks the generated application resources with unzip: resource.zip
lists every picture the plug-in loads (the wx test of the plug-in's windows
reads each one as wx does) and passes unzip's own test; every
help book holds its project file, contents, index and a page for each tool
of the README's table "The tools" (what it does, where, its steps), pages
that xmllint reads as HTML and whose links stay in the book; the generator
makes the same bytes again. (The wx test of the plug-in's help opens the
books and shows their pages.)

usage: test_app_resources.py <resource.zip> <help book>...
"""

import html
import os
import posixpath
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GENERATOR = os.path.join(SOURCE_ROOT, "data", "generate_app_resources.py")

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


def readme_tools():
    """(name, what it does) of each row of the README's table "The tools",
    code marks dropped from the name, in the table's order."""
    with open(os.path.join(SOURCE_ROOT, "README.md"), encoding="utf-8") as readme:
        text = readme.read()
    table = text.split("\n## The tools\n", 1)[1].split("\n## ", 1)[0]
    rows = [line.split("|") for line in table.splitlines() if line.startswith("|")]
    return [(row[1].strip().replace("`", ""), row[2].strip()) for row in rows[2:]]


def sitemap_entries(text):
    """(name, page, topic or None) of each entry of a contents or index file."""
    entries = []
    for item in re.findall(r'<object type="text/sitemap">(.*?)</object>', text):
        params = dict(re.findall(r'<param name="(\w+)" value="([^"]*)">', item))
        entries.append((html.unescape(params["Name"]), params["Local"], params.get("ID")))
    return entries


def plain_text(page):
    return html.unescape(re.sub(r"<[^>]+>", "", page))


class HelpBooks(unittest.TestCase):
    def member(self, book, name):
        result = unzip("-p", book, name)
        self.assertEqual(result.returncode, 0, name)
        return result.stdout.decode("ascii")

    def test_every_tool_of_the_readme_has_a_page_in_the_contents(self):
        tools = [name for name, _ in readme_tools()]
        self.assertGreaterEqual(len(tools), 15)
        self.assertEqual(len(BOOKS), 2)
        for path in BOOKS:
            stem = os.path.splitext(os.path.basename(path))[0]
            with self.subTest(book=stem):
                self.assertIn(stem, ("Vantorel_Toolbar", "Vantorel_Toolbar_Web"))
                self.assertEqual(os.path.basename(os.path.dirname(os.path.dirname(path))), "en-US")
                names = set(listed_names(path))
                for suffix in (".hhp", ".hhc", ".hhk"):
                    self.assertIn(stem + suffix, names)
                contents = sitemap_entries(self.member(path, stem + ".hhc"))
                self.assertEqual(contents[0][1], "index.htm")
                self.assertEqual([name for name, _, _ in contents[1:]], tools)
                for name, page, _ in contents:
                    self.assertIn(page, names, name)
                # The GeoRegistration window's help button opens topic 5.
                self.assertIn(("Map Frames",
                               "_Working_with_the_Vantorel_Orvanta_Toolbar/Using_the_GeoRegister_Tool.htm", "5"),
                              contents)
                index = sitemap_entries(self.member(path, stem + ".hhk"))
                self.assertLessEqual({(name, page) for name, page, _ in contents[1:]},
                                     {(name, page) for name, page, _ in index})

    def test_each_tools_page_says_what_it_does_where_and_its_steps(self):
        what = dict(readme_tools())
        for path in BOOKS:
            stem = os.path.splitext(os.path.basename(path))[0]
            for name, page, _ in sitemap_entries(self.member(path, stem + ".hhc"))[1:]:
                with self.subTest(book=stem, tool=name):
                    text = self.member(path, page)
                    self.assertTrue(text.startswith("<html><head>"), text[:80])
                    self.assertIn("<title>%s</title>" % html.escape(name), text)
                    self.assertIn("What it does: %s." % what[name].replace("`", ""), plain_text(text))
                    self.assertIn("Where: ", plain_text(text))
                    # Steps from the guide: at least one section of it.
                    self.assertIn("<h2>", text)
                    self.assertNotIn("PXRW:", text)

    def test_pages_are_valid_html_and_their_links_stay_in_the_book(self):
        self.assertIsNotNone(shutil.which("xmllint"), "xmllint is missing (Debian package libxml2-utils)")
        for path in BOOKS:
            names = set(listed_names(path))
            with tempfile.TemporaryDirectory() as folder:
                self.assertEqual(unzip("-q", path, "-d", folder).returncode, 0)
                for name in sorted(name for name in names if name.endswith(".htm")):
                    with self.subTest(book=path, page=name):
                        checked = subprocess.run(["xmllint", "--html", "--noout", os.path.join(folder, name)],
                                                 capture_output=True)
                        self.assertEqual(checked.returncode, 0, checked.stderr.decode())
                        self.assertEqual(checked.stderr, b"")
                        with open(os.path.join(folder, name), "rb") as page:
                            text = page.read().decode("ascii")
                        for target in re.findall(r'href="([^"#]+)', text):
                            self.assertIn(posixpath.normpath(posixpath.join(posixpath.dirname(name), target)),
                                          names)

    def test_the_generator_writes_the_same_bytes_again(self):
        with tempfile.TemporaryDirectory() as folder:
            made = subprocess.run([sys.executable, GENERATOR, "helpbooks", folder], capture_output=True)
            self.assertEqual(made.returncode, 0, made.stderr.decode())
            for path in BOOKS:
                with self.subTest(book=path):
                    again = os.path.join(folder, "locale", "en-US", "LC_MESSAGES", os.path.basename(path))
                    with open(path, "rb") as built, open(again, "rb") as remade:
                        self.assertEqual(built.read(), remade.read())


if __name__ == "__main__":
    ZIP = sys.argv[1]
    BOOKS = sys.argv[2:]
    unittest.main(argv=sys.argv[:1])
