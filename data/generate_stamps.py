#!/usr/bin/env python3
"""Writes the stamp libraries of the common data folder.

Each library is a small PDF whose pages are vector stamps (an outlined box, a
mark and the stamp's word in Helvetica). Its document-information "Title"
names the library, and the catalog's "Pages" name tree names every stamp page
with a "name=label" key. The objects are written by hand and the
cross-reference table is computed from their offsets.

Libraries marked for prepared icons also get one small 32-bit BMP per stamp
beside them, "<library>_Page_<n>.bmp" (n counts pages from 1), which the
stamp menu shows instead of drawing the page.

usage: generate_stamps.py <common data folder>
"""

import os
import sys

STAMP_WIDTH = 200
STAMP_HEIGHT = 80

# (file below the common data folder, title, stamps, leaf sizes of the name
# tree: None for a single root node with "Names", else the number of stamps in
# each kid of a root with "Kids").
# A stamp is (name, label, word, stroke colour).
LIBRARIES = [
    ("GeoStamps/SurveyMarks.pdf", "Survey Marks", [
        ("Benchmark", "Bench Mark", "BM", (0.8, 0.1, 0.1)),
        ("Control", "Control Point", "CP", (0.1, 0.4, 0.8)),
        ("Witness", "Witness Post", "WP", (0.1, 0.6, 0.2)),
    ], None),
    ("GeoStamps/Review/ReviewStatus.pdf", "Review Status", [
        ("Approved", "Approved", "APPROVED", (0.1, 0.6, 0.2)),
        ("Draft", "Draft", "DRAFT", (0.5, 0.5, 0.5)),
        ("Rejected", "Rejected", "REJECTED", (0.8, 0.1, 0.1)),
    ], [2, 1]),
]


# The libraries that get prepared icons beside them.
PREPARED_ICON_LIBRARIES = {"GeoStamps/SurveyMarks.pdf"}
# The size of a menu icon of a 200 by 80 stamp page.
ICON_WIDTH = 20
ICON_HEIGHT = 9
ICON_BACKGROUND = (0xF0, 0xF0, 0xF0)


def icon_pixels(colour):
    """Rows top down of (r, g, b): the stamp's outline and its mark."""
    stroke = tuple(int(round(255 * c)) for c in colour)
    rows = []
    for y in range(ICON_HEIGHT):
        row = []
        for x in range(ICON_WIDTH):
            border = x in (0, ICON_WIDTH - 1) or y in (0, ICON_HEIGHT - 1)
            mark = 2 <= y <= ICON_HEIGHT - 3 and abs(x - 5) <= (y - 2) // 2 + 1
            row.append(stroke if border or mark else ICON_BACKGROUND)
        rows.append(row)
    return rows


def bmp_bytes(rows):
    """A 32-bit bottom-up BMP file of the rows."""
    height, width = len(rows), len(rows[0])
    pixels = bytearray()
    for row in reversed(rows):
        for r, g, b in row:
            pixels += bytes((b, g, r, 0))
    header_size = 14 + 40
    out = bytearray(b"BM")
    out += (header_size + len(pixels)).to_bytes(4, "little") + bytes(4) + header_size.to_bytes(4, "little")
    out += (40).to_bytes(4, "little") + width.to_bytes(4, "little") + height.to_bytes(4, "little")
    out += (1).to_bytes(2, "little") + (32).to_bytes(2, "little") + bytes(4)
    out += len(pixels).to_bytes(4, "little") + bytes(16)
    return bytes(out + pixels)


def prepared_icon_paths(path, stamps):
    """The icon files of a library's stamps, in page order."""
    return [path[:-4] + f"_Page_{n}.bmp" for n in range(1, len(stamps) + 1)]


def write_atomically(path, data):
    with open(path + ".tmp", "wb") as f:
        f.write(data)
    os.replace(path + ".tmp", path)


def pdf_string(text):
    escaped = text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")
    return "(" + escaped + ")"


def stamp_content(word, colour):
    r, g, b = colour
    return "\n".join([
        "q",
        f"{r} {g} {b} RG {r} {g} {b} rg 4 w",
        f"6 6 {STAMP_WIDTH - 12} {STAMP_HEIGHT - 12} re S",
        "16 24 m 40 56 l 64 24 l h f",
        "BT /F1 18 Tf 76 33 Td " + pdf_string(word) + " Tj ET",
        "Q",
    ]) + "\n"


def stream_object(data):
    raw = data.encode("ascii")
    return b"<< /Length %d >>\nstream\n" % len(raw) + raw + b"\nendstream"


def name_tree_entries(stamps, page_numbers):
    """The key/value pairs of a "Names" array for stamps in key order."""
    pairs = sorted((f"{name}={label}", page_numbers[i]) for i, (name, label, _, _) in enumerate(stamps))
    return pairs


def names_array(pairs):
    return "[" + " ".join(f"{pdf_string(key)} {number} 0 R" for key, number in pairs) + "]"


def limits(pairs):
    return f"/Limits [{pdf_string(pairs[0][0])} {pdf_string(pairs[-1][0])}]"


def build_library(title, stamps, kid_sizes):
    """The objects of one library, object 1 first (the catalog)."""
    objects = {}
    # 1 catalog, 2 page tree, 3 font, 4 info, 5 name tree root, then kids,
    # then a page and its content per stamp.
    kid_count = len(kid_sizes) if kid_sizes else 0
    first_page = 6 + kid_count
    page_numbers = [first_page + 2 * i for i in range(len(stamps))]

    objects[1] = b"<< /Type /Catalog /Pages 2 0 R /Names << /Pages 5 0 R >> >>"
    kids = " ".join(f"{n} 0 R" for n in page_numbers)
    objects[2] = f"<< /Type /Pages /Kids [{kids}] /Count {len(stamps)} >>".encode("ascii")
    objects[3] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
    objects[4] = f"<< /Title {pdf_string(title)} /Producer (Vantorel stamp generator) >>".encode("ascii")

    pairs = name_tree_entries(stamps, page_numbers)
    if not kid_sizes:
        objects[5] = f"<< /Names {names_array(pairs)} >>".encode("ascii")
    else:
        kid_numbers = [6 + i for i in range(kid_count)]
        objects[5] = ("<< /Kids [" + " ".join(f"{n} 0 R" for n in kid_numbers) + "] >>").encode("ascii")
        start = 0
        for number, size in zip(kid_numbers, kid_sizes):
            leaf = pairs[start:start + size]
            start += size
            objects[number] = f"<< {limits(leaf)} /Names {names_array(leaf)} >>".encode("ascii")

    for page_number, (_, _, word, colour) in zip(page_numbers, stamps):
        objects[page_number] = (
            f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {STAMP_WIDTH} {STAMP_HEIGHT}] "
            f"/Resources << /Font << /F1 3 0 R >> >> /Contents {page_number + 1} 0 R >>").encode("ascii")
        objects[page_number + 1] = stream_object(stamp_content(word, colour))
    return [objects[n] for n in range(1, len(objects) + 1)]


def pdf_bytes(objects, version=b"1.7", trailer_entries=b" /Info 4 0 R"):
    """A PDF of the objects, numbered from 1, with its cross-reference table;
    object 1 is the catalog."""
    out = bytearray(b"%PDF-" + version + b"\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n" % (len(objects) + 1)
    out += b"0000000000 65535 f \n"
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R%s >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, trailer_entries, xref)
    return bytes(out)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    base = sys.argv[1]
    for relative, title, stamps, kid_sizes in LIBRARIES:
        path = os.path.join(base, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        write_atomically(path, pdf_bytes(build_library(title, stamps, kid_sizes)))
        if relative in PREPARED_ICON_LIBRARIES:
            for icon, (_, _, _, colour) in zip(prepared_icon_paths(path, stamps), stamps):
                write_atomically(icon, bmp_bytes(icon_pixels(colour)))


if __name__ == "__main__":
    main()
