#!/usr/bin/env python3
"""Builds the EPSG geodetic catalogue geodb.db3 and the datum-code table datums.csv.

Inputs: PROJ's proj.db (EPSG objects), GDAL's gt_datum.csv (datum shifts by
three-letter datum code), GDAL's stateplane.csv (State Plane zones) and the
hand-reviewed rows of datums.csv kept next to this script.

The catalogue keeps the table and column names that the lookups query (the
EPSG names with their spaces, plus gt_datums and state_plane). Values are
normalised on the way in:
- Helmert parameters: translations in metres, rotations in arc-seconds
  (position-vector or coordinate-frame as EPSG defines them), scale in ppm;
- projection parameters: angles in degrees, scale factors as ratios, lengths
  as EPSG states them (the unit of the projected system);
- ellipsoid axes in metres, prime meridians in degrees;
- method names of the map projections in the underscore-free spelling of the
  projection names of well-known text (METHOD_NAMES below);
- every geodetic datum also gets the alias that its well-known-text name
  becomes once underscores are read as blanks.
Deprecated EPSG objects are left out, so every system listed is shown.

Output is deterministic: rows are inserted in code order and each file is
written to a temporary name first and renamed into place.
"""

import argparse
import csv
import math
import os
import re
import sqlite3
import sys
from decimal import Decimal

# EPSG unit codes.
METRE, DEGREE, ARC_SECOND, SEXAGESIMAL_DMS, UNITY, PPM = 9001, 9102, 9104, 9110, 9201, 9202
DEGREE_VARIANTS = (9102, 9122)

# Helmert parameter codes.
TX, TY, TZ, RX, RY, RZ, DS = 8605, 8606, 8607, 8608, 8609, 8610, 8611

# Projection methods whose EPSG name differs from the well-known-text projection
# name with underscores read as blanks; the projected-system lookup compares
# method names in that spelling.
METHOD_NAMES = {
    1028: "Equirectangular",                      # Equidistant Cylindrical
    9801: "Lambert Conformal Conic 1SP",          # Lambert Conic Conformal (1SP)
    9802: "Lambert Conformal Conic 2SP",          # Lambert Conic Conformal (2SP)
    9803: "Lambert Conformal Conic 2SP Belgium",  # Lambert Conic Conformal (2SP Belgium)
    9804: "Mercator 1SP",                         # Mercator (variant A)
    9805: "Mercator 2SP",                         # Mercator (variant B)
    9806: "Cassini Soldner",                      # Cassini-Soldner
    9808: "Transverse Mercator South Orientated", # Transverse Mercator (South Orientated)
    9810: "Polar Stereographic",                  # Polar Stereographic (variant A)
    9812: "Hotine Oblique Mercator",              # Hotine Oblique Mercator (variant A)
    9818: "Polyconic",                            # American Polyconic
    9822: "Albers Conic Equal Area",              # Albers Equal Area
}

# Names of the EPSG tables as they appear in the ALIAS table.
ALIAS_TABLES = {
    "geodetic_datum": "Datum",
    "geodetic_crs": "Coordinate Reference System",
    "projected_crs": "Coordinate Reference System",
    "ellipsoid": "Ellipsoid",
    "prime_meridian": "Prime Meridian",
    "conversion": "Coordinate_Operation",
    "helmert_transformation": "Coordinate_Operation",
}

SCHEMA = """
CREATE TABLE [Coordinate Reference System] (
  COORD_REF_SYS_CODE INTEGER NOT NULL UNIQUE, COORD_REF_SYS_NAME TEXT NOT NULL,
  AREA_OF_USE_CODE INTEGER, COORD_REF_SYS_KIND TEXT NOT NULL, COORD_SYS_CODE INTEGER,
  DATUM_CODE INTEGER, SOURCE_GEOGCRS_CODE INTEGER, PROJECTION_CONV_CODE INTEGER,
  SHOW_CRS INTEGER NOT NULL);
CREATE TABLE DATUM (
  DATUM_CODE INTEGER PRIMARY KEY, DATUM_NAME TEXT NOT NULL, DATUM_TYPE TEXT NOT NULL,
  ELLIPSOID_CODE INTEGER, PRIME_MERIDIAN_CODE INTEGER, AREA_OF_USE_CODE INTEGER);
CREATE TABLE ALIAS (
  ALIAS_CODE INTEGER PRIMARY KEY, OBJECT_TABLE_NAME TEXT NOT NULL,
  OBJECT_CODE INTEGER NOT NULL, ALIAS TEXT NOT NULL);
CREATE TABLE [COORDINATE_OPERATION] (
  COORD_OP_CODE INTEGER PRIMARY KEY, COORD_OP_NAME TEXT NOT NULL, COORD_OP_TYPE TEXT NOT NULL,
  SOURCE_CRS_CODE INTEGER, TARGET_CRS_CODE INTEGER, COORD_OP_ACCURACY REAL,
  COORD_OP_METHOD_CODE INTEGER NOT NULL, AREA_OF_USE_CODE INTEGER);
CREATE TABLE [COORDINATE_OPERATION Parameter Value] (
  COORD_OP_CODE INTEGER NOT NULL, COORD_OP_METHOD_CODE INTEGER NOT NULL,
  PARAMETER_CODE INTEGER NOT NULL, PARAMETER_VALUE REAL, UOM_CODE INTEGER,
  PRIMARY KEY (COORD_OP_CODE, PARAMETER_CODE));
CREATE TABLE [coordinate_operation method] (
  COORD_OP_METHOD_CODE INTEGER PRIMARY KEY, COORD_OP_METHOD_NAME TEXT NOT NULL);
CREATE TABLE Area (
  AREA_CODE INTEGER PRIMARY KEY, AREA_NAME TEXT NOT NULL,
  AREA_SOUTH_BOUND_LAT REAL, AREA_NORTH_BOUND_LAT REAL,
  AREA_WEST_BOUND_LON REAL, AREA_EAST_BOUND_LON REAL);
CREATE TABLE ellipsoid (
  ELLIPSOID_CODE INTEGER PRIMARY KEY, ELLIPSOID_NAME TEXT NOT NULL,
  SEMI_MAJOR_AXIS REAL NOT NULL, UOM_CODE INTEGER NOT NULL,
  INV_FLATTENING REAL, SEMI_MINOR_AXIS REAL);
CREATE TABLE [Prime Meridian] (
  PRIME_MERIDIAN_CODE INTEGER PRIMARY KEY, PRIME_MERIDIAN_NAME TEXT NOT NULL,
  GREENWICH_LONGITUDE REAL NOT NULL, UOM_CODE INTEGER NOT NULL);
CREATE TABLE gt_datums (
  gt_code TEXT PRIMARY KEY, gt_desc TEXT NOT NULL, gt_ellipsoid TEXT,
  gt_deltaX REAL NOT NULL, gt_deltaY REAL NOT NULL, gt_deltaZ REAL NOT NULL,
  gt_rotX REAL NOT NULL, gt_rotY REAL NOT NULL, gt_rotZ REAL NOT NULL, gt_scale REAL NOT NULL);
CREATE TABLE state_plane (
  description TEXT NOT NULL, datum TEXT NOT NULL, FIPS_Code INTEGER NOT NULL,
  EPSG_Code INTEGER NOT NULL);
CREATE INDEX crs_name ON [Coordinate Reference System] (COORD_REF_SYS_NAME);
CREATE INDEX crs_datum ON [Coordinate Reference System] (DATUM_CODE);
CREATE INDEX crs_source_geogcrs ON [Coordinate Reference System] (SOURCE_GEOGCRS_CODE);
CREATE INDEX datum_name ON DATUM (DATUM_NAME);
CREATE INDEX alias_object ON ALIAS (OBJECT_CODE);
CREATE INDEX alias_alias ON ALIAS (ALIAS);
CREATE INDEX operation_source ON [COORDINATE_OPERATION] (SOURCE_CRS_CODE);
CREATE INDEX operation_name ON [COORDINATE_OPERATION] (COORD_OP_NAME);
CREATE INDEX state_plane_epsg ON state_plane (EPSG_Code);
"""


class GenerationError(Exception):
    pass


def tidy(value):
    """Drops the binary noise that a unit conversion leaves in a decimal value."""
    return float("%.15g" % value)


class Units:
    """EPSG units of measure and conversions into the units the catalogue stores."""

    def __init__(self, proj):
        self.units = {int(code): (kind, factor) for code, kind, factor in proj.execute(
            "SELECT code, type, conv_factor FROM unit_of_measure WHERE auth_name = 'EPSG'")}

    def _factor(self, uom, kind):
        unit = self.units.get(uom)
        if unit is None or unit[0] != kind or unit[1] is None:
            raise GenerationError("unit %s is not a %s unit with a factor" % (uom, kind))
        return unit[1]

    def kind(self, uom):
        return self.units[uom][0]

    def metres(self, value, uom):
        return value if uom == METRE else tidy(value * self._factor(uom, "length"))

    def degrees(self, value, uom):
        if uom in DEGREE_VARIANTS:
            return value
        if uom == SEXAGESIMAL_DMS:
            return tidy(dms_to_degrees(value))
        return tidy(math.degrees(value * self._factor(uom, "angle")))

    def arc_seconds(self, value, uom):
        if uom == ARC_SECOND:
            return value
        return tidy(value * self._factor(uom, "angle") / self._factor(ARC_SECOND, "angle"))

    def ppm(self, value, uom):
        return value if uom == PPM else tidy(value * self._factor(uom, "scale") * 1e6)

    def ratio(self, value, uom):
        return value if uom == UNITY else tidy(value * self._factor(uom, "scale"))


def dms_to_degrees(value):
    """EPSG's sexagesimal DMS: sign, degrees, then MM and SS.sss after the point."""
    text = format(abs(Decimal(repr(value))), "f")
    whole, _, fraction = text.partition(".")
    fraction = (fraction + "0000")
    minutes = int(fraction[0:2])
    seconds = Decimal(fraction[2:4] + "." + fraction[4:]) if len(fraction) > 4 else Decimal(fraction[2:4])
    degrees = int(whole) + minutes / 60.0 + float(seconds) / 3600.0
    return -degrees if value < 0 else degrees


def areas_of_use(proj):
    """(proj table, code) -> EPSG area code; the lowest area code when there are several."""
    rows = proj.execute(
        "SELECT object_table_name, CAST(object_code AS INTEGER), MIN(CAST(extent_code AS INTEGER)) "
        "FROM usage WHERE object_auth_name = 'EPSG' AND extent_auth_name = 'EPSG' "
        "GROUP BY object_table_name, object_code")
    return {(table, code): area for table, code, area in rows}


def copy_areas(proj, out):
    out.executemany("INSERT INTO Area VALUES (?, ?, ?, ?, ?, ?)", proj.execute(
        "SELECT CAST(code AS INTEGER), name, south_lat, north_lat, west_lon, east_lon FROM extent "
        "WHERE auth_name = 'EPSG' ORDER BY CAST(code AS INTEGER)"))


def copy_ellipsoids(proj, out, units):
    rows = []
    for code, name, a, uom, invf, b in proj.execute(
            "SELECT CAST(code AS INTEGER), name, semi_major_axis, CAST(uom_code AS INTEGER), "
            "inv_flattening, semi_minor_axis FROM ellipsoid WHERE auth_name = 'EPSG' "
            "AND deprecated = 0 ORDER BY CAST(code AS INTEGER)"):
        rows.append((code, name, units.metres(a, uom), METRE, invf,
                     None if b is None else units.metres(b, uom)))
    out.executemany("INSERT INTO ellipsoid VALUES (?, ?, ?, ?, ?, ?)", rows)


def copy_prime_meridians(proj, out, units):
    rows = []
    for code, name, longitude, uom in proj.execute(
            "SELECT CAST(code AS INTEGER), name, longitude, CAST(uom_code AS INTEGER) "
            "FROM prime_meridian WHERE auth_name = 'EPSG' AND deprecated = 0 "
            "ORDER BY CAST(code AS INTEGER)"):
        rows.append((code, name, units.degrees(longitude, uom), DEGREE))
    out.executemany("INSERT INTO [Prime Meridian] VALUES (?, ?, ?, ?)", rows)


def copy_datums(proj, out, areas):
    rows = []
    for code, name, ellipsoid, meridian in proj.execute(
            "SELECT CAST(code AS INTEGER), name, CAST(ellipsoid_code AS INTEGER), "
            "CAST(prime_meridian_code AS INTEGER) FROM geodetic_datum "
            "WHERE auth_name = 'EPSG' AND deprecated = 0 ORDER BY CAST(code AS INTEGER)"):
        rows.append((code, name, "geodetic", ellipsoid, meridian, areas.get(("geodetic_datum", code))))
    out.executemany("INSERT INTO DATUM VALUES (?, ?, ?, ?, ?, ?)", rows)


def copy_systems(proj, out, areas):
    geodetic = proj.execute(
        "SELECT CAST(code AS INTEGER), name, type, CAST(coordinate_system_code AS INTEGER), "
        "CAST(datum_code AS INTEGER) FROM geodetic_crs WHERE auth_name = 'EPSG' AND deprecated = 0 "
        "AND datum_auth_name = 'EPSG'").fetchall()
    projected = proj.execute(
        "SELECT CAST(code AS INTEGER), name, CAST(coordinate_system_code AS INTEGER), "
        "CAST(geodetic_crs_code AS INTEGER), CAST(conversion_code AS INTEGER) FROM projected_crs "
        "WHERE auth_name = 'EPSG' AND deprecated = 0 AND geodetic_crs_auth_name = 'EPSG' "
        "AND conversion_auth_name = 'EPSG'").fetchall()
    rows = [(code, name, areas.get(("geodetic_crs", code)), kind, cs, datum, None, None, 1)
            for code, name, kind, cs, datum in geodetic]
    rows += [(code, name, areas.get(("projected_crs", code)), "projected", cs, None, base, conversion, 1)
             for code, name, cs, base, conversion in projected]
    # Systems that share a name (a geographic 2D system and its 3D and geocentric
    # forms) come back in storage order from a lookup by name; store geographic
    # 2D systems first, then projected ones, so such a lookup finds those.
    rank = {"geographic 2D": 0, "projected": 1}
    rows.sort(key=lambda row: (rank.get(row[3], 2), row[0]))
    out.executemany("INSERT INTO [Coordinate Reference System] VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)", rows)
    return {conversion for _, _, _, _, conversion in projected}


def copy_methods(proj, out):
    rows = proj.execute(
        "SELECT CAST(code AS INTEGER), name FROM conversion_method WHERE auth_name = 'EPSG' "
        "UNION SELECT CAST(code AS INTEGER), name FROM coordinate_operation_method "
        "WHERE auth_name = 'EPSG' ORDER BY 1").fetchall()
    out.executemany("INSERT INTO [coordinate_operation method] VALUES (?, ?)",
                    [(code, METHOD_NAMES.get(code, name)) for code, name in rows])


def conversion_parameter(units, value, uom):
    """A projection parameter in degrees, as a ratio, or in its own length unit."""
    kind = units.kind(uom)
    if kind == "angle":
        return units.degrees(value, uom), DEGREE
    if kind == "scale":
        return units.ratio(value, uom), UNITY
    return value, uom


def copy_conversions(proj, out, units, areas, used):
    columns = ", ".join("CAST(param%d_code AS INTEGER), param%d_value, CAST(param%d_uom_code AS INTEGER)"
                        % (i, i, i) for i in range(1, 8))
    operations, parameters = [], []
    for row in proj.execute(
            "SELECT CAST(code AS INTEGER), name, CAST(method_code AS INTEGER), deprecated, " + columns +
            " FROM conversion_table WHERE auth_name = 'EPSG' AND method_auth_name = 'EPSG' "
            "ORDER BY CAST(code AS INTEGER)"):
        code, name, method, deprecated = row[:4]
        if deprecated and code not in used:
            continue
        operations.append((code, name, "conversion", None, None, None, method,
                           areas.get(("conversion", code))))
        for i in range(4, len(row), 3):
            parameter, value, uom = row[i:i + 3]
            if parameter is None or value is None:
                continue
            value, uom = conversion_parameter(units, value, uom)
            parameters.append((code, method, parameter, value, uom))
    return operations, parameters


def copy_helmert(proj, units, areas):
    operations, parameters = [], []
    for (code, name, method, source, target, accuracy, tx, ty, tz, tuom, rx, ry, rz, ruom,
         ds, suom) in proj.execute(
            "SELECT CAST(code AS INTEGER), name, CAST(method_code AS INTEGER), "
            "CAST(source_crs_code AS INTEGER), CAST(target_crs_code AS INTEGER), accuracy, "
            "tx, ty, tz, CAST(translation_uom_code AS INTEGER), rx, ry, rz, "
            "CAST(rotation_uom_code AS INTEGER), scale_difference, "
            "CAST(scale_difference_uom_code AS INTEGER) FROM helmert_transformation "
            "WHERE auth_name = 'EPSG' AND deprecated = 0 AND source_crs_auth_name = 'EPSG' "
            "AND target_crs_auth_name = 'EPSG' AND method_auth_name = 'EPSG' "
            "ORDER BY CAST(code AS INTEGER)"):
        operations.append((code, name, "transformation", source, target, accuracy, method,
                           areas.get(("helmert_transformation", code))))
        values = [(TX, units.metres(tx, tuom), METRE), (TY, units.metres(ty, tuom), METRE),
                  (TZ, units.metres(tz, tuom), METRE)]
        if rx is not None:
            values += [(RX, units.arc_seconds(rx, ruom), ARC_SECOND),
                       (RY, units.arc_seconds(ry, ruom), ARC_SECOND),
                       (RZ, units.arc_seconds(rz, ruom), ARC_SECOND),
                       (DS, units.ppm(ds, suom), PPM)]
        parameters += [(code, method, parameter, value, uom) for parameter, value, uom in values]
    return operations, parameters


def copy_operations(proj, out, units, areas, used_conversions):
    operations, parameters = copy_conversions(proj, out, units, areas, used_conversions)
    more_operations, more_parameters = copy_helmert(proj, units, areas)
    operations = sorted(operations + more_operations)
    parameters = sorted(parameters + more_parameters)
    out.executemany("INSERT INTO [COORDINATE_OPERATION] VALUES (?, ?, ?, ?, ?, ?, ?, ?)", operations)
    out.executemany("INSERT INTO [COORDINATE_OPERATION Parameter Value] VALUES (?, ?, ?, ?, ?)",
                    parameters)


def wkt_name_as_text(name):
    """The name as well-known text writes it (runs of other characters become one
    underscore), read back with underscores as blanks."""
    return re.sub(r"[^A-Za-z0-9]+", " ", name).strip()


def copy_aliases(proj, out):
    present = {
        "Datum": {code for code, in out.execute("SELECT DATUM_CODE FROM DATUM")},
        "Coordinate Reference System": {code for code, in out.execute(
            "SELECT COORD_REF_SYS_CODE FROM [Coordinate Reference System]")},
        "Ellipsoid": {code for code, in out.execute("SELECT ELLIPSOID_CODE FROM ellipsoid")},
        "Prime Meridian": {code for code, in out.execute(
            "SELECT PRIME_MERIDIAN_CODE FROM [Prime Meridian]")},
        "Coordinate_Operation": {code for code, in out.execute(
            "SELECT COORD_OP_CODE FROM [COORDINATE_OPERATION]")},
    }
    aliases = set()
    for table, code, alias in proj.execute(
            "SELECT table_name, CAST(code AS INTEGER), alt_name FROM alias_name "
            "WHERE auth_name = 'EPSG' AND source = 'EPSG'"):
        name = ALIAS_TABLES.get(table)
        if name and code in present[name]:
            aliases.add((name, code, alias))
    names = {(code, name) for code, name in out.execute("SELECT DATUM_CODE, DATUM_NAME FROM DATUM")}
    for code, name in names:
        text = wkt_name_as_text(name)
        if text != name:
            aliases.add(("Datum", code, text))
    rows = [(number, table, code, alias)
            for number, (table, code, alias) in enumerate(sorted(aliases), start=1)]
    out.executemany("INSERT INTO ALIAS VALUES (?, ?, ?, ?)", rows)


GT_COLUMNS = ("CODE", "NAME", "ELLIPSOID", "DELTAX", "SIGMAX", "DELTAY", "SIGMAY", "DELTAZ")


# Rows of gt_datum.csv whose fields were run together (decimal commas and
# quotes out of place), so that their shift cannot be read from the row: the
# code's description and ellipsoid, and the EPSG transformation that holds the
# same three-parameter shift to WGS 84.
RUN_TOGETHER_ROWS = {
    "SGM": ("SELVAGEM GRANDE 1938, Salvage Is", "IN", 1965),  # Selvagem Grande to WGS 84 (1)
}


def epsg_translation(proj, code):
    """The shift (dx, dy, dz) of EPSG's geocentric translation `code`, in metres."""
    found = proj.execute(
        "SELECT tx, ty, tz FROM helmert_transformation WHERE auth_name = 'EPSG' AND code = ? "
        "AND method_code = '9603' AND translation_uom_code = '9001'", (str(code),)).fetchall()
    if len(found) != 1:
        raise GenerationError("no geocentric translation EPSG:%d in proj.db" % code)
    return tuple(float(value) for value in found[0])


def read_gt_datums(path, proj):
    """Rows of gt_datum.csv as (code, description, ellipsoid, dx, dy, dz, rx, ry, rz, ppm).

    Seven-parameter rows (codes ending in "-7") hold coordinate-frame rotations in
    arc-seconds and the scale as a ratio; they are stored as position-vector
    rotations and ppm. Their four last values are read from the row's end,
    because some of these rows lack one of the empty fields before them.
    The rows of RUN_TOGETHER_ROWS take their shift from EPSG instead; any other
    row whose shift cannot be read stops the generation.
    """
    rows = []
    with open(path, newline="", encoding="latin-1") as source:
        reader = csv.reader(source)
        header = next(reader)
        if tuple(header[:len(GT_COLUMNS)]) != GT_COLUMNS:
            raise GenerationError("%s: unexpected columns %s" % (path, header))
        for fields in reader:
            if not fields or not fields[0].strip():
                continue
            code, name, ellipsoid = fields[0].strip(), fields[1].strip(), fields[2].strip()
            if code in RUN_TOGETHER_ROWS:
                name, ellipsoid, operation = RUN_TOGETHER_ROWS[code]
                rows.append((code, name, ellipsoid) + epsg_translation(proj, operation) + (0.0,) * 4)
                continue
            try:
                dx, dy, dz = (float(fields[i]) for i in (3, 5, 7))
            except (ValueError, IndexError):
                raise GenerationError("%s: datum row %s has no readable shift: %s"
                                      % (path, code, ",".join(fields)))
            rotations, ppm = (0.0, 0.0, 0.0), 0.0
            if code.endswith("-7"):
                tail = [float(value) for value in fields[8:] if value.strip()]
                if len(tail) < 4:
                    raise GenerationError("%s: seven-parameter row %s is short" % (path, code))
                rx, ry, rz, scale = tail[-4:]
                rotations, ppm = (-rx, -ry, -rz), tidy(scale * 1e6)
            rows.append((code, name, ellipsoid, dx, dy, dz) + rotations + (ppm,))
    return rows


def wgs84_rows(out):
    """WGE (WGS 84 itself) and WGC (WGS 72 with EPSG's shift to WGS 84)."""
    rows = [("WGE", "WORLD GEODETIC SYSTEM 1984", "WE", 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0)]
    values = dict(out.execute(
        "SELECT v.PARAMETER_CODE, v.PARAMETER_VALUE FROM [COORDINATE_OPERATION Parameter Value] v "
        "JOIN [COORDINATE_OPERATION] o ON o.COORD_OP_CODE = v.COORD_OP_CODE "
        "WHERE o.SOURCE_CRS_CODE = 4322 AND o.TARGET_CRS_CODE = 4326 AND o.COORD_OP_METHOD_CODE = 9606 "
        "AND o.COORD_OP_NAME = 'WGS 72 to WGS 84 (1)'").fetchall())
    if len(values) != 7:
        raise GenerationError("no seven-parameter WGS 72 to WGS 84 transformation")
    rows.append(("WGC", "WORLD GEODETIC SYSTEM 1972", "WD") +
                tuple(values[code] for code in (TX, TY, TZ, RX, RY, RZ, DS)))
    return rows


def copy_gt_datums(out, gt_rows):
    rows = gt_rows + wgs84_rows(out)
    codes = [row[0] for row in rows]
    if len(codes) != len(set(codes)):
        raise GenerationError("duplicate datum codes in gt_datum.csv")
    out.executemany("INSERT INTO gt_datums VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", sorted(rows))


def copy_state_plane(out, path):
    """Zones with an EPSG system; a zone without one cannot be set up from its code."""
    rows = []
    with open(path, newline="", encoding="latin-1") as source:
        for record in csv.DictReader(source):
            epsg = record["EPSG_PCS_CODE"].strip()
            if not epsg or int(epsg) == 0:
                continue
            description = " ".join(part for part in (record["STATE"].strip(), record["ZONE"].strip())
                                   if part)
            rows.append((description, record["DATUM"].strip(), int(record["USGS_CODE"]), int(epsg)))
    rows.sort(key=lambda row: (row[1], row[3]))
    out.executemany("INSERT INTO state_plane VALUES (?, ?, ?, ?)", rows)


def match_key(name):
    return re.sub(r"[^0-9A-Z]+", " ", name.upper()).strip()


def datum_rows(out, gt_rows, reviewed_path):
    """datums.csv rows (CODE, NAME, EPSG): one per datum-code family of gt_datum.csv
    whose name matches an EPSG datum, alias or geographic system by name, then the
    hand-reviewed rows, which win. EPSG is the datum's geographic 2D system."""
    geographic = {}
    for datum, code in out.execute(
            "SELECT DATUM_CODE, MIN(COORD_REF_SYS_CODE) FROM [Coordinate Reference System] "
            "WHERE COORD_REF_SYS_KIND = 'geographic 2D' GROUP BY DATUM_CODE"):
        geographic[datum] = code
    datum_names = dict(out.execute("SELECT DATUM_CODE, DATUM_NAME FROM DATUM"))
    by_name = {}
    for code, name in sorted(datum_names.items()):
        by_name.setdefault(match_key(name), code)
    for code, alias in out.execute(
            "SELECT OBJECT_CODE, ALIAS FROM ALIAS WHERE OBJECT_TABLE_NAME = 'Datum' ORDER BY ALIAS_CODE"):
        by_name.setdefault(match_key(alias), code)
    for datum, name in out.execute(
            "SELECT DATUM_CODE, COORD_REF_SYS_NAME FROM [Coordinate Reference System] "
            "WHERE COORD_REF_SYS_KIND = 'geographic 2D' ORDER BY COORD_REF_SYS_CODE"):
        by_name.setdefault(match_key(name), datum)

    rows = {}
    for code, description, *_ in gt_rows:
        family = code.split("-")[0]
        if family in rows:
            continue
        datum = by_name.get(match_key(description.split(",")[0]))
        if datum is not None and datum in geographic:
            rows[family] = (datum_names[datum], geographic[datum])

    crs_datums = dict(out.execute(
        "SELECT COORD_REF_SYS_CODE, DATUM_CODE FROM [Coordinate Reference System] "
        "WHERE COORD_REF_SYS_KIND = 'geographic 2D'"))
    with open(reviewed_path, newline="", encoding="utf-8") as source:
        for record in csv.DictReader(source):
            code, name, epsg = record["CODE"].strip(), record["NAME"].strip(), int(record["EPSG"])
            datum = crs_datums.get(epsg)
            if datum is None or datum_names[datum] != name:
                raise GenerationError("%s: %s: %d is not a geographic 2D system of datum %r"
                                      % (reviewed_path, code, epsg, name))
            rows[code] = (name, epsg)

    # A name must lead to one system, since readers look the system up by name.
    systems = {}
    for code, (name, epsg) in rows.items():
        if systems.setdefault(name, epsg) != epsg:
            raise GenerationError("datum %r maps to systems %d and %d" % (name, systems[name], epsg))
    return [(code, name, epsg) for code, (name, epsg) in sorted(rows.items())]


def write_datums_csv(rows, path):
    temporary = path + ".tmp"
    with open(temporary, "w", newline="", encoding="utf-8") as target:
        writer = csv.writer(target, lineterminator="\n")
        writer.writerow(("CODE", "NAME", "EPSG"))
        writer.writerows(rows)
    os.replace(temporary, path)


def build(args):
    proj = sqlite3.connect("file:%s?mode=ro" % args.proj_db, uri=True)
    temporary = args.db + ".tmp"
    if os.path.exists(temporary):
        os.remove(temporary)
    out = sqlite3.connect(temporary)
    done = False
    try:
        out.executescript(SCHEMA)
        gt_rows = read_gt_datums(args.gt_datum, proj)
        units = Units(proj)
        areas = areas_of_use(proj)
        with out:
            copy_areas(proj, out)
            copy_ellipsoids(proj, out, units)
            copy_prime_meridians(proj, out, units)
            copy_datums(proj, out, areas)
            used = copy_systems(proj, out, areas)
            copy_methods(proj, out)
            copy_operations(proj, out, units, areas, used)
            copy_aliases(proj, out)
            copy_gt_datums(out, gt_rows)
            copy_state_plane(out, args.stateplane)
        rows = datum_rows(out, gt_rows, args.reviewed)
        out.execute("VACUUM")
        done = True
    finally:
        out.close()
        proj.close()
        if not done:
            os.remove(temporary)
    os.replace(temporary, args.db)
    write_datums_csv(rows, args.datums)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--proj-db", required=True)
    parser.add_argument("--gt-datum", required=True)
    parser.add_argument("--stateplane", required=True)
    parser.add_argument("--reviewed", required=True, help="hand-reviewed rows of datums.csv")
    parser.add_argument("--db", required=True, help="geodb.db3 to write")
    parser.add_argument("--datums", required=True, help="datums.csv to write")
    args = parser.parse_args()
    for path in (os.path.dirname(args.db), os.path.dirname(args.datums)):
        if path:
            os.makedirs(path, exist_ok=True)
    try:
        build(args)
    except (GenerationError, sqlite3.Error, OSError, ValueError, KeyError) as error:
        print("generate_geodb: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
