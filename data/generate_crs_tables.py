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
- wgs84_links.txt: the datums whose systems GDAL may write with a WGS 84
  shift it searches PROJ's database for (see wgs84_link_rows), one
  "datum<TAB>authority:code<TAB>authorities" line each (the authorities of
  the transformations that link it, or "*" for WGS 84's own datums), the
  authorities the search takes transformations from for a system of each
  authority ("search-authorities<TAB>authority<TAB>list", "*" for any other
  authority), after "database-size<TAB>bytes" and
  "metadata<TAB>key<TAB>value" lines that name the database they hold for.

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


# What a Helmert transformation's method is named and numbered: only these
# give the 7 terms of a shift (geocentric translations, position vector,
# coordinate frame; PROJ takes the names in any case and domain).
HELMERT_METHOD_WORDS = ('geocentric translation', 'position vector', 'coordinate frame')
HELMERT_METHOD_CODES = {'1031', '1032', '1033', '9603', '9606', '9607'}
LONGITUDE_ROTATION = '9601'


def gives_shift(method_auth, method_code, method_name):
    """Whether an operation of that method may be read as a shift. Operations
    PROJ holds as its own text or WKT ('PROJ' methods) may be anything."""
    name = (method_name or '').lower()
    return (method_auth == 'PROJ' or str(method_code) in HELMERT_METHOD_CODES
            or any(word in name for word in HELMERT_METHOD_WORDS))


def wgs84_link_rows(db):
    """The datums whose systems PROJ's search for a single shift to WGS 84 may
    find one for (GDAL searches when it writes a system that has an authority
    code and no shift as a PROJ text), each with the authorities of the
    transformations that may give it: those that join a system on the datum
    to a system on WGS 84 (a datum of its ensemble included); WGS 84's own
    datums with "*". The search uses no intermediate system, and keeps only
    transformations that are shifts: a Helmert transformation, or a pair of
    steps whose first is a longitude rotation or a conversion (a concatenated
    operation with such a step). A datum counts when it or, for an ensemble,
    one of its members is joined; a member is not joined through its
    ensemble, whose transformations the search does not use for it."""
    members = {}
    for row in db.execute("SELECT ensemble_auth_name, ensemble_code, member_auth_name, member_code "
                          "FROM geodetic_datum_ensemble_member"):
        members.setdefault('%s:%s' % row[:2], []).append('%s:%s' % row[2:])
    datum_of = {'%s:%s' % row[:2]: '%s:%s' % row[2:] for row in db.execute(
        "SELECT auth_name, code, datum_auth_name, datum_code FROM geodetic_crs")}
    wgs84 = {'EPSG:6326'} | set(members.get('EPSG:6326', []))
    linked = {datum: {'*'} for datum in wgs84}

    def link(authority, source, target):
        source, target = datum_of.get(source), datum_of.get(target)
        if source is None or target is None:
            return
        if target in wgs84:
            linked.setdefault(source, set()).add(authority)
        if source in wgs84:
            linked.setdefault(target, set()).add(authority)

    ends = "source_crs_auth_name || ':' || source_crs_code, target_crs_auth_name || ':' || target_crs_code"
    for authority, source, target in db.execute("SELECT auth_name, %s FROM helmert_transformation_table" % ends):
        link(authority, source, target)
    rotations = set()
    for authority, code, source, target, method_auth, method, name in db.execute(
            "SELECT auth_name, auth_name || ':' || code, %s, method_auth_name, method_code, method_name "
            "FROM other_transformation" % ends):
        if gives_shift(method_auth, method, name):
            link(authority, source, target)
        if method_auth == 'PROJ' or str(method) == LONGITUDE_ROTATION or 'longitude rotation' in name.lower():
            rotations.add(code)
    transformations = {code for (code,) in db.execute(
        "SELECT auth_name || ':' || code FROM coordinate_operation_view "
        "WHERE table_name != 'concatenated_operation'")}
    steps = {}
    for operation, step in db.execute(
            "SELECT operation_auth_name || ':' || operation_code, step_auth_name || ':' || step_code "
            "FROM concatenated_operation_step"):
        steps.setdefault(operation, []).append(step)
    for authority, code, source, target in db.execute(
            "SELECT auth_name, auth_name || ':' || code, %s FROM concatenated_operation" % ends):
        if any(step in rotations or step not in transformations for step in steps.get(code, [])):
            link(authority, source, target)

    datums = {'%s:%s' % row for row in db.execute("SELECT auth_name, code FROM geodetic_datum")}
    rows = []
    for datum in sorted(datums | set(members)):
        authorities = set(linked.get(datum, ()))
        for member in members.get(datum, []):
            authorities |= linked.get(member, set())
        if authorities:
            rows.append((datum, ','.join(sorted(authorities))))
    return rows


def search_authority_rows(db):
    """The authorities whose transformations the search takes, in turn, for a
    system of each authority, as PROJ chooses them for a target on EPSG: the
    preference for that authority and EPSG, else for that authority and any,
    else for any authority and EPSG, else for any and any ('*' stands for
    every authority the table does not name; 'any' in a list for every
    authority, as does an empty list)."""
    preferences = {(source, target): allowed for source, target, allowed in db.execute(
        "SELECT source_auth_name, target_auth_name, allowed_authorities FROM authority_to_authority_preference")}

    def allowed(source):
        for key in ((source, 'EPSG'), (source, 'any'), ('any', 'EPSG'), ('any', 'any')):
            if key in preferences:
                return preferences[key]
        return ''

    sources = sorted({source for source, _ in preferences if source != 'any'})
    return [(source, allowed(source)) for source in sources] + [('*', allowed('*'))]


def write_wgs84_links(path, proj_db, db):
    lines = ['database-size\t%d' % os.path.getsize(proj_db)]
    for key, value in db.execute("SELECT key, value FROM metadata ORDER BY key"):
        if '\t' in key + value or '\n' in key + value:
            raise ValueError('metadata that a line cannot hold: %r %r' % (key, value))
        lines.append('metadata\t%s\t%s' % (key, value))
    lines += ['search-authorities\t%s\t%s' % row for row in search_authority_rows(db)]
    lines += ['datum\t%s\t%s' % row for row in wgs84_link_rows(db)]
    tmp = path + '.tmp'
    with open(tmp, 'w', encoding='utf-8') as out:
        out.write('\n'.join(lines) + '\n')
    os.replace(tmp, path)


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
    write_wgs84_links(os.path.join(out_dir, 'wgs84_links.txt'), proj_db, db)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
