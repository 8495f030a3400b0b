#!/usr/bin/env python3
"""Writes default_icon.png, the icon markups show when they name none: a
16 x 16 RGBA pin (a filled circle with a darker ring) on a transparent
ground. Standard library only: the PNG chunks are built with zlib and struct.

Usage: generate_default_icon.py OUTPUT_PATH
"""
import struct
import sys
import zlib

SIZE = 16
FILL = (222, 64, 48, 255)
RING = (128, 24, 16, 255)
CLEAR = (0, 0, 0, 0)


def pixel(x, y):
    centre = (SIZE - 1) / 2.0
    distance = ((x - centre) ** 2 + (y - centre) ** 2) ** 0.5
    if distance <= 5.0:
        return FILL
    if distance <= 7.0:
        return RING
    return CLEAR


def chunk(kind, payload):
    body = kind + payload
    return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png_bytes():
    rows = bytearray()
    for y in range(SIZE):
        rows.append(0)  # filter type: none
        for x in range(SIZE):
            rows.extend(pixel(x, y))
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], "wb") as out:
        out.write(png_bytes())


if __name__ == "__main__":
    main()
