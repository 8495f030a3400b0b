#!/usr/bin/env python3
"""Writes the markup plug-in's button and item pictures into a folder.

    generate_markup_icons.py <folder>
        "<id>.bmp" for each bitmap resource 102 ... 119 of the markup toolbar
        and menus: 20 x 20 BMPs, those the buttons and items show drawn by
        icon_art.py (a note, a stamp, the shapes, arrows...), the others
        plain placeholders, each different from the others.

Outputs are byte-for-byte reproducible.
"""
import os
import sys

import icon_art

MARKUP_ICON_IDS = range(102, 120)


def picture(number):
    draw = icon_art.MARKUP_PICTURES.get(number)
    return icon_art.picture_bmp(draw) if draw else icon_art.placeholder(number)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    for number in MARKUP_ICON_IDS:
        with open(os.path.join(folder, "%d.bmp" % number), "wb") as out:
            out.write(picture(number))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
