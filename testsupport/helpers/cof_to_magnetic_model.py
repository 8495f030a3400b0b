#!/usr/bin/env python3
"""Converts a magnetic model's coefficient file in its published text format
("WMM.COF": the epoch on the first line, then "n m g h dg/dt dh/dt" lines up
to one starting with "9999") into the documented format of GeographicLib's
magnetic models, so that its MagneticField tool evaluates the same
coefficients:

  DIR/NAME.wmm      metadata: the WMMF signature, Radius, NumModels,
                    Epoch, Normalization and an 8-character ID
  DIR/NAME.wmm.cof  that ID, then for the main field and for its yearly
                    rates: int32 N and M (little-endian), the cosine (g)
                    coefficients from n = 0, m = 0 and then the sine (h)
                    coefficients from m = 1, column by column (order m
                    outer, degree n inner), as little-endian doubles.

Usage: cof_to_magnetic_model.py COF_FILE DIR NAME
"""

import struct
import sys

DEGREE = 12
ID = "VTWMMCOF"  # exactly 8 characters


def read_cof(path):
    """The epoch and four (DEGREE+1) x (DEGREE+1) tables g, h, dg, dh
    indexed [n][m]."""
    tables = [[[0.0] * (DEGREE + 1) for _ in range(DEGREE + 1)] for _ in range(4)]
    with open(path, encoding="ascii") as source:
        epoch = float(source.readline().split()[0])
        for line in source:
            if line.startswith("9999"):
                break
            fields = line.split()
            if len(fields) < 6:
                continue
            n, m = int(fields[0]), int(fields[1])
            if m > n or n > DEGREE:
                continue
            for table, text in zip(tables, fields[2:6]):
                table[n][m] = float(text)
    return epoch, tables


def columns(cosine, sine):
    """The cosine values from m = 0, then the sine values from m = 1, each
    column-major over n >= m."""
    values = [cosine[n][m] for m in range(DEGREE + 1) for n in range(m, DEGREE + 1)]
    values += [sine[n][m] for m in range(1, DEGREE + 1) for n in range(m, DEGREE + 1)]
    return values


def write_model(epoch, tables, folder, name):
    g, h, dg, dh = tables
    with open(f"{folder}/{name}.wmm", "w", encoding="ascii") as meta:
        meta.write("WMMF-1\n")
        meta.write(f"Name {name}\n")
        meta.write("Radius 6371200\n")
        meta.write("NumModels 1\n")
        meta.write(f"Epoch {epoch!r}\n")
        meta.write("DeltaEpoch 5\n")
        meta.write(f"MinTime {epoch!r}\n")
        meta.write(f"MaxTime {epoch + 5!r}\n")
        meta.write("Normalization schmidt\n")
        meta.write(f"ID {ID}\n")
    with open(f"{folder}/{name}.wmm.cof", "wb") as cof:
        cof.write(ID.encode("ascii"))
        for cosine, sine in ((g, h), (dg, dh)):
            values = columns(cosine, sine)
            cof.write(struct.pack("<ii", DEGREE, DEGREE))
            cof.write(struct.pack(f"<{len(values)}d", *values))


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    epoch, tables = read_cof(argv[1])
    write_model(epoch, tables, argv[2], argv[3])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
