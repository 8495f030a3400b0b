#!/usr/bin/env python3
"""Writes the markup plug-in's button and item pictures into a folder.

    generate_markup_icons.py <folder>
        "<id>.bmp" for each bitmap resource 102 ... 119 of the markup toolbar
        and menus: small 24-bit BMPs, each different from the others.

Outputs are byte-for-byte reproducible.
"""
import os
import sys

from generate_app_resources import icon

MARKUP_ICON_IDS = range(102, 120)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    for number in MARKUP_ICON_IDS:
        with open(os.path.join(folder, "%d.bmp" % number), "wb") as out:
            out.write(icon(number))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
