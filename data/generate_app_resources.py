#!/usr/bin/env python3
"""Writes the plug-in's application resources into an install folder.

    generate_app_resources.py resources <install folder>
        resource.zip: small BMP pictures, one per bitmap resource of the
        toolbar and the readout ("2044.bmp" ... "2097.bmp") and the named
        pictures ("geoinfo_on.bmp", "geoinfo_on_bold.bmp", "Cxlt-Toolbar.bmp"),
        and the locate window's menu button icon "icon2.ico".
    generate_app_resources.py helpbooks <install folder>
        locale/en-US/LC_MESSAGES/Vantorel_Toolbar.htb and
        Vantorel_Toolbar_Web.htb: HTML help books (a zip of a project file,
        contents, index and pages) that wx's HTML help controller opens, a
        page for each tool of the README's table "The tools", made from the
        README and docs/ (help_pages.py).

Outputs are byte-for-byte reproducible: fixed member times, sorted members.
"""
import html
import os
import struct
import sys
import zipfile

import help_pages

# The source tree: the help books are made from its README.md and docs/.
SOURCE_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

FIXED_TIME = (2017, 5, 16, 12, 5, 2)

BITMAP_IDS = range(2044, 2098)
# Toolbar pictures are 20 x 20; the strip holds eight of them side by side.
ICON_SIZE = 20
STRIP_COUNT = 8


def bmp(width, height, pixel):
    """A 24-bit bottom-up BMP whose pixel(x, y) gives (r, g, b)."""
    row_bytes = (width * 3 + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (row_bytes - len(row))
        rows.append(bytes(row))
    image = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(image), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(image), 0, 0, 14 + len(info))
    return header + info + image


def icon(seed):
    """A framed square whose fill and diagonal depend on the seed, so that
    every picture differs from the others."""
    fill = ((seed * 53) % 256, (seed * 97) % 256, (seed * 151) % 256)

    def pixel(x, y):
        if x in (0, ICON_SIZE - 1) or y in (0, ICON_SIZE - 1):
            return (64, 64, 64)
        if x == y or x == ICON_SIZE - 1 - y:
            return (255, 255, 255)
        return fill

    return bmp(ICON_SIZE, ICON_SIZE, pixel)


# The menu button icon: 16 x 16, three dark bars on a transparent ground.
MENU_ICON_SIZE = 16
MENU_ICON_BAR_ROWS = (2, 3, 6, 7, 10, 11)


def ico(size, pixel):
    """A one-image ICO file: a 32-bit BGRA bottom-up DIB (its height doubled
    for the mask) followed by the 1-bit AND mask, set where pixel(x, y) gives
    an alpha of 0, so that readers that ignore alpha see the same shape."""
    colour_rows = []
    mask_rows = []
    mask_row_bytes = ((size + 31) // 32) * 4
    for y in range(size - 1, -1, -1):
        colour = bytearray()
        mask = bytearray(mask_row_bytes)
        for x in range(size):
            r, g, b, a = pixel(x, y)
            colour += bytes((b, g, r, a))
            if a == 0:
                mask[x // 8] |= 0x80 >> (x % 8)
        colour_rows.append(bytes(colour))
        mask_rows.append(bytes(mask))
    image = b"".join(colour_rows) + b"".join(mask_rows)
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(image), 0, 0, 0, 0)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(info) + len(image),
                        len(directory) + 16)
    return directory + entry + info + image


def menu_icon():
    def pixel(x, y):
        if y in MENU_ICON_BAR_ROWS and 2 <= x < MENU_ICON_SIZE - 2:
            return (48, 48, 48, 255)
        return (0, 0, 0, 0)

    return ico(MENU_ICON_SIZE, pixel)


def strip():
    def pixel(x, y):
        seed = x // ICON_SIZE
        return ((seed * 31) % 256, 128, 255 - (seed * 29) % 256) if (x % ICON_SIZE) else (0, 0, 0)

    return bmp(ICON_SIZE * STRIP_COUNT, ICON_SIZE, pixel)


def write_zip(path, members):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    temporary = path + ".tmp"
    with zipfile.ZipFile(temporary, "w", zipfile.ZIP_DEFLATED) as archive:
        for name in sorted(members):
            info = zipfile.ZipInfo(name, FIXED_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            archive.writestr(info, members[name])
    os.replace(temporary, path)


def resources(install):
    members = {"%d.bmp" % number: icon(number) for number in BITMAP_IDS}
    members["geoinfo_on.bmp"] = icon(1)
    members["geoinfo_on_bold.bmp"] = icon(2)
    members["Cxlt-Toolbar.bmp"] = strip()
    members["icon2.ico"] = menu_icon()
    write_zip(os.path.join(install, "resource.zip"), members)


def sitemap_item(name, local, topic=None):
    params = '<param name="Name" value="%s"><param name="Local" value="%s">' % (html.escape(name), local)
    if topic is not None:
        params += '<param name="ID" value="%d">' % topic
    return '<li><object type="text/sitemap">%s</object>\n' % params


def help_book(stem, title):
    """The book's members: the pages made from the README and the docs
    (data/help_pages.py), the project file, the contents (the overview, then
    a topic a tool in the README's order) and the index (every tool's
    names, sorted)."""
    tools, members = help_pages.pages(SOURCE_ROOT, title)
    contents = ("<html><body>\n<ul>\n" + sitemap_item(title, "index.htm", 0) + "<ul>\n" +
                "".join(sitemap_item(tool.name, tool.page, tool.topic) for tool in tools) +
                "</ul>\n</ul>\n</body></html>\n")
    entries = sorted((name, tool.page) for tool in tools for name in tool.index_names())
    index = ("<html><body>\n<ul>\n" + "".join(sitemap_item(name, page) for name, page in entries) +
             "</ul>\n</body></html>\n")
    project = ("[OPTIONS]\nCompatibility=1.1\nContents file=%s.hhc\nIndex file=%s.hhk\n"
               "Title=%s\nDefault topic=index.htm\nLanguage=0x409 English (United States)\n"
               % (stem, stem, title))
    members[stem + ".hhp"] = project.encode("ascii")
    members[stem + ".hhc"] = contents.encode("ascii", "xmlcharrefreplace")
    members[stem + ".hhk"] = index.encode("ascii", "xmlcharrefreplace")
    return members


def helpbooks(install):
    folder = os.path.join(install, "locale", "en-US", "LC_MESSAGES")
    write_zip(os.path.join(folder, "Vantorel_Toolbar.htb"), help_book("Vantorel_Toolbar", "Vantorel Toolbar Help"))
    write_zip(os.path.join(folder, "Vantorel_Toolbar_Web.htb"),
              help_book("Vantorel_Toolbar_Web", "Vantorel Toolbar Help (Web)"))


def main(argv):
    if len(argv) != 3 or argv[1] not in ("resources", "helpbooks"):
        sys.stderr.write("usage: generate_app_resources.py resources|helpbooks <install folder>\n")
        return 2
    {"resources": resources, "helpbooks": helpbooks}[argv[1]](argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
