#!/usr/bin/env python3
"""Writes the plug-in's application resources into an install folder.

    generate_app_resources.py resources <install folder>
        resource.zip: 20 x 20 BMP pictures, one per bitmap resource of the
        toolbar and the menus ("2044.bmp" ... "2097.bmp", drawn by
        icon_art.py), the inbox indicator's "geoinfo_on.bmp" and
        "geoinfo_on_bold.bmp", the About box's strip "Cxlt-Toolbar.bmp",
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
import icon_art

# The source tree: the help books are made from its README.md and docs/.
SOURCE_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

FIXED_TIME = (2017, 5, 16, 12, 5, 2)

BITMAP_IDS = range(2044, 2098)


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
    members = {"%d.bmp" % number: icon_art.placeholder(number) for number in BITMAP_IDS}
    for number, draw in icon_art.GEO_PICTURES.items():
        members["%d.bmp" % number] = icon_art.picture_bmp(draw)
    # The inbox indicator is a wx button, and wx reads alpha from plain
    # 32-bit BMPs.
    for name, draw in icon_art.INBOX_PICTURES.items():
        members[name] = icon_art.bmp_rgba(icon_art.render(draw), alpha_in_masks=False)
    members["Cxlt-Toolbar.bmp"] = icon_art.strip_bmp()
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
