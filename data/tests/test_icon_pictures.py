#!/usr/bin/env python3
"""Checks the pictures of the plug-ins' buttons, menu items and inbox
indicator: the generated BMP files, decoded by GTK's own pixbuf loader
(gdk-pixbuf-thumbnailer), hold the drawings, transparent around them; and
the drawings, at the 20 pixels the viewer shows and at 16 and 24, each
differ clearly from every other one and show dark ink on a clear ground.

usage: test_icon_pictures.py <resource.zip> <markup icons folder>
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import icon_art  # noqa: E402

ZIP = None
MARKUP_FOLDER = None

# Every picture a button, item or the indicator shows, by where it lives.
SHOWN = {**{"resource.zip:%d.bmp" % n: draw for n, draw in icon_art.GEO_PICTURES.items()},
         **{"resource.zip:" + name: draw for name, draw in icon_art.INBOX_PICTURES.items()},
         **{"icons/%d.bmp" % n: draw for n, draw in icon_art.MARKUP_PICTURES.items()}}


INBOX_NAMES = {"resource.zip:" + name for name in icon_art.INBOX_PICTURES}


def png_rows(data):
    """Rows top down of (r, g, b, a) from an 8-bit RGB or RGBA PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, chunks = 8, {}
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        chunks.setdefault(kind, b"")
        chunks[kind] += data[at + 8:at + 8 + length]
        at += 12 + length
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"])
    assert depth == 8 and colour in (2, 6) and interlace == 0, (depth, colour, interlace)
    channels = 4 if colour == 6 else 3
    raw, stride = zlib.decompress(chunks[b"IDAT"]), width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up, corner = previous[i], previous[i - channels] if i >= channels else 0
            guess = (0, left, up, (left + up) // 2, _paeth(left, up, corner))[kind]
            line[i] = (line[i] + guess) & 0xFF
        rows.append([tuple(line[x:x + channels]) + ((255,) if channels == 3 else ()) for x in range(0, stride,
                                                                                             channels)])
        previous = line
    return rows


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def decoded(name, data, folder):
    """The picture as GTK's pixbuf loader reads the BMP bytes."""
    source, target = os.path.join(folder, "picture.bmp"), os.path.join(folder, "picture.png")
    with open(source, "wb") as out:
        out.write(data)
    result = subprocess.run(["gdk-pixbuf-thumbnailer", "-s", "20", source, target], capture_output=True)
    if result.returncode != 0:
        raise AssertionError("%s does not decode: %s" % (name, result.stderr.decode()))
    with open(target, "rb") as png:
        return png_rows(png.read())


def stored_bytes(name):
    if name.startswith("resource.zip:"):
        result = subprocess.run(["unzip", "-p", ZIP, name.split(":", 1)[1]], capture_output=True)
        if result.returncode != 0:
            raise AssertionError("%s: %s" % (name, result.stderr.decode()))
        return result.stdout
    with open(os.path.join(MARKUP_FOLDER, os.path.basename(name)), "rb") as picture:
        return picture.read()


def over_ground(rows):
    """The picture as seen over the viewer's light toolbar."""
    return [[tuple((c * p[3] + g * (255 - p[3])) / 255.0 for c, g in zip(p[:3], icon_art.GROUND)) for p in row]
            for row in rows]


class StoredPictures(unittest.TestCase):
    def test_tools_installed(self):
        for tool in ("unzip", "gdk-pixbuf-thumbnailer"):
            self.assertIsNotNone(shutil.which(tool), tool + " is missing")

    def test_files_hold_the_drawings_on_a_transparent_ground(self):
        with tempfile.TemporaryDirectory() as folder:
            for name, draw in SHOWN.items():
                with self.subTest(picture=name):
                    rows = decoded(name, stored_bytes(name), folder)
                    drawn = icon_art.render(draw)
                    self.assertEqual((len(rows), len(rows[0])), (20, 20))
                    if name in INBOX_NAMES:
                        # wx's layout: GTK takes the colours alone, the
                        # ground's where the picture is transparent.
                        self.assertEqual([[p[:3] for p in row] for row in rows],
                                         [[p[:3] for p in row] for row in drawn])
                    else:
                        self.assertEqual(rows, drawn)
                        self.assertEqual(rows[0][0][3], 0, "a corner shows the toolbar")


class Drawings(unittest.TestCase):
    SIZES = (16, 20, 24)

    def test_every_picture_differs_from_every_other_at_each_size(self):
        for size in self.SIZES:
            seen = {name: over_ground(icon_art.render(draw, size)) for name, draw in SHOWN.items()}
            names = sorted(seen)
            for i, first in enumerate(names):
                for second in names[i + 1:]:
                    differing = sum(1 for y in range(size) for x in range(size)
                                    if max(abs(a - b) for a, b in zip(seen[first][y][x], seen[second][y][x])) > 64)
                    with self.subTest(size=size, pair=(first, second)):
                        self.assertGreater(differing / (size * size), 0.15)

    def test_dark_ink_on_a_clear_ground_at_each_size(self):
        for size in self.SIZES:
            for name, draw in SHOWN.items():
                rows = icon_art.render(draw, size)
                seen = over_ground(rows)
                ink = sum(1 for row in seen for r, g, b in row if 0.3 * r + 0.59 * g + 0.11 * b < 140)
                clear = sum(1 for row in rows for p in row if p[3] == 0)
                with self.subTest(size=size, picture=name):
                    self.assertGreater(ink / (size * size), 0.08, "too little dark ink to read")
                    self.assertGreater(clear / (size * size), 0.2, "no clear ground around the drawing")



class Reproducible(unittest.TestCase):
    def test_a_second_run_writes_the_same_bytes(self):
        data = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
        with tempfile.TemporaryDirectory() as folder:
            for command in (["generate_app_resources.py", "resources", folder],
                            ["generate_markup_icons.py", os.path.join(folder, "icons")]):
                subprocess.run([sys.executable, os.path.join(data, command[0])] + command[1:], check=True)
            with open(ZIP, "rb") as built, open(os.path.join(folder, "resource.zip"), "rb") as again:
                self.assertEqual(built.read(), again.read())
            for name in sorted(os.listdir(MARKUP_FOLDER)):
                with self.subTest(picture=name), open(os.path.join(MARKUP_FOLDER, name), "rb") as built, \
                        open(os.path.join(folder, "icons", name), "rb") as again:
                    self.assertEqual(built.read(), again.read())


if __name__ == "__main__":
    ZIP = sys.argv[1]
    MARKUP_FOLDER = sys.argv[2]
    unittest.main(argv=sys.argv[:1])
