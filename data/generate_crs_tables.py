#!/usr/bin/env python3
"""Writes the coordinate-system tables of the common data folder.

- utm.csv: COORD_REF_SYS_CODE, COORD_REF_SYS_NAME of every EPSG projected
  system on a UTM zone.
- stateplaneCR.csv: EPSG_CODE, COORD_SYS_NAME of every EPSG State Plane
  system (the zones of GDAL's stateplane.csv and every system on an SPCS
  zone conversion), Kentucky's single zone (3088, 3089) left out.
- preferred_towgs84.csv: for each EPSG geographic system, the one
  non-deprecated Helmert transformation to WGS 84 with the largest area of
  use, as a TOWGS84 clause (position-vector convention: metres, arc-seconds,
  parts per million).

Usage: generate_crs_tables.py PROJ_DB STATEPLANE_CSV OUTPUT_FOLDER
"""

import csv
import math
import os
import sqlite3
import sys

NOT_STATE_PLANE = {3088, 3089}

# Helmert methods between geographic 2-D systems: geocentric translations,
# position vector, coordinate frame.
TRANSLATIONS, POSITION_VECTOR, COORDINATE_FRAME = '9603', '9606', '9607'
ARC_SECOND = math.pi / 180.0 / 3600.0


def write_csv(path, header, rows):
    tmp = path + '.tmp'
    with open(tmp, 'w', newline='', encoding='utf-8') as out:
        writer = csv.writer(out, lineterminator='\n')
        writer.writerow(header)
        writer.writerows(rows)
    os.replace(tmp, path)


def utm_rows(db):
    return db.execute(
        "SELECT CAST(p.code AS INTEGER), p.name FROM projected_crs p "
        "JOIN conversion_table c ON c.auth_name = p.conversion_auth_name "
        "AND c.code = p.conversion_code "
        "WHERE p.auth_name = 'EPSG' AND c.name LIKE 'UTM zone %' "
        "ORDER BY CAST(p.code AS INTEGER)").fetchall()


def state_plane_rows(db, stateplane_csv):
    codes = set()
    with open(stateplane_csv, newline='', encoding='utf-8') as f:
        for row in csv.DictReader(f):
            text = (row.get('EPSG_PCS_CODE') or '').strip()
            if text.isdigit():
                codes.add(int(text))
    for (code,) in db.execute(
            "SELECT CAST(p.code AS INTEGER) FROM projected_crs p "
            "JOIN conversion_table c ON c.auth_name = p.conversion_auth_name "
            "AND c.code = p.conversion_code "
            "WHERE p.auth_name = 'EPSG' AND (c.name LIKE 'SPCS%' OR c.name LIKE '% CS27 %')"):
        codes.add(code)
    rows = []
    for code in sorted(codes - NOT_STATE_PLANE):
        found = db.execute("SELECT name FROM projected_crs WHERE auth_name = 'EPSG' AND code = ?",
                           (str(code),)).fetchone()
        if found:
            rows.append((code, found[0]))
    return rows


def extent_area(south, north, west, east):
    """Area of a latitude-longitude box on the unit sphere."""
    width = east - west if east >= west else east + 360.0 - west
    return math.radians(width) * (math.sin(math.radians(north)) - math.sin(math.radians(south)))


def towgs84_rows(db):
    factors = {(a, c): f for a, c, f in db.execute(
        "SELECT auth_name, code, conv_factor FROM unit_of_measure")}

    def convert(value, auth, code, scale):
        if value is None:
            return 0.0
        return value * factors.get((auth, code), 1.0) * scale

    candidates = db.execute(
        "SELECT h.code, h.source_crs_code, h.method_code, h.accuracy, "
        "h.tx, h.ty, h.tz, h.translation_uom_auth_name, h.translation_uom_code, "
        "h.rx, h.ry, h.rz, h.rotation_uom_auth_name, h.rotation_uom_code, "
        "h.scale_difference, h.scale_difference_uom_auth_name, h.scale_difference_uom_code "
        "FROM helmert_transformation_table h "
        "JOIN geodetic_crs g ON g.auth_name = h.source_crs_auth_name AND g.code = h.source_crs_code "
        "WHERE h.auth_name = 'EPSG' AND h.deprecated = 0 AND g.type = 'geographic 2D' "
        "AND h.source_crs_auth_name = 'EPSG' AND h.target_crs_auth_name = 'EPSG' "
        "AND h.target_crs_code = '4326' AND h.method_code IN (?, ?, ?) "
        "AND h.rate_tx IS NULL AND h.px IS NULL",
        (TRANSLATIONS, POSITION_VECTOR, COORDINATE_FRAME)).fetchall()

    best = {}
    for row in candidates:
        (code, source, method, accuracy, tx, ty, tz, tauth, tcode,
         rx, ry, rz, rauth, rcode, ds, sauth, scode) = row
        area = sum(extent_area(*e) for e in db.execute(
            "SELECT e.south_lat, e.north_lat, e.west_lon, e.east_lon FROM usage u "
            "JOIN extent e ON e.auth_name = u.extent_auth_name AND e.code = u.extent_code "
            "WHERE u.object_table_name = 'helmert_transformation' "
            "AND u.object_auth_name = 'EPSG' AND u.object_code = ?", (code,)))
        shift = [convert(v, tauth, tcode, 1.0) for v in (tx, ty, tz)]
        rotations = [convert(v, rauth, rcode, 1.0 / ARC_SECOND) for v in (rx, ry, rz)]
        if str(method) == COORDINATE_FRAME:
            rotations = [-r for r in rotations]
        shift += rotations + [convert(ds, sauth, scode, 1e6)]
        # Largest area first; then the more accurate, then the lower code.
        rank = (-area, accuracy if accuracy is not None else 1e9, int(code))
        key = int(source)
        if key not in best or rank < best[key][0]:
            best[key] = (rank, int(code), shift)

    rows = []
    for source in sorted(best):
        _, code, shift = best[source]
        rows.append([source, code] + ['%.10g' % (v + 0.0) for v in shift])
    return rows


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    proj_db, stateplane_csv, out_dir = argv[1:]
    os.makedirs(out_dir, exist_ok=True)
    db = sqlite3.connect('file:%s?mode=ro' % proj_db, uri=True)
    write_csv(os.path.join(out_dir, 'utm.csv'), ['COORD_REF_SYS_CODE', 'COORD_REF_SYS_NAME'], utm_rows(db))
    write_csv(os.path.join(out_dir, 'stateplaneCR.csv'), ['EPSG_CODE', 'COORD_SYS_NAME'],
              state_plane_rows(db, stateplane_csv))
    write_csv(os.path.join(out_dir, 'preferred_towgs84.csv'),
              ['GEOGCS_CODE', 'OPERATION_CODE', 'DX', 'DY', 'DZ', 'RX', 'RY', 'RZ', 'DS'],
              towgs84_rows(db))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
