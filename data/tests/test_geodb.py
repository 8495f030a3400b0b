#!/usr/bin/env python3
"""Checks the generated EPSG catalogue with the lookups' own SQL texts.

Each lookup runs as the geodetic-model code runs it, with its values bound as
parameters. Expected values come from PROJ's proj.db read through the sqlite3
command-line tool, from PROJ's tools (projinfo, cs2cs)
or from GDAL's CSV sources, never from numbers written here.
"""

import argparse
import csv
import math
import sqlite3
import subprocess
import sys
import unittest

ARGS = None

# SQL texts of the catalogue lookups, values replaced by parameters.
WGS84_OPERATION_CODES = (
    "Select [Coordinate_Operation].coord_op_code from [Coordinate_Operation] where "
    "(source_crs_code = ?) and (target_crs_code = 4326) and ((coord_op_method_code = 9603) or "
    "(coord_op_method_code = 9606) or (coord_op_method_code = 9607))")
WGS84_TRANSFORMATION_NAMES = (
    "SELECT DISTINCT COORD_OP_NAME FROM [COORDINATE_OPERATION]"
    " WHERE ((SOURCE_CRS_CODE = ?) AND (TARGET_CRS_CODE = 4326)) "
    "AND ((COORD_OP_METHOD_CODE = 9603) OR (COORD_OP_METHOD_CODE = 9606)"
    " OR (COORD_OP_METHOD_CODE = 9607))")
OPERATION_PARAMETERS = (
    "SELECT PARAMETER_VALUE, COORD_OP_METHOD_CODE, PARAMETER_CODE"
    " FROM [COORDINATE_OPERATION Parameter Value]"
    " WHERE COORD_OP_CODE = ? ORDER BY PARAMETER_CODE")
OPERATION_CODE_BY_NAME = "SELECT COORD_OP_CODE FROM [COORDINATE_OPERATION] WHERE COORD_OP_NAME = ?"
DATUM_SHIFT_BY_CODE = (
    "SELECT gt_deltaX, gt_deltaY, gt_deltaZ, gt_rotX, gt_rotY, gt_rotZ, gt_scale "
    "from gt_datums where gt_code = ?")
FIND_DATUM_SHIFTS = "SELECT gt_code, gt_desc FROM gt_datums WHERE gt_Desc LIKE '%' || ? || '%'"
DATUM_CODE_BY_NAME = "SELECT DATUM_CODE FROM DATUM WHERE DATUM_NAME = ?"
OBJECT_CODE_BY_ALIAS = ("SELECT OBJECT_CODE FROM ALIAS WHERE ALIAS.Alias = ? "
                        "and OBJECT_TABLE_NAME = ?")
CRS_FOR_DATUM = "SELECT COORD_REF_SYS_CODE FROM [Coordinate Reference System] WHERE DATUM_CODE = ?"
GEOGRAPHIC_2D_FOR_DATUM_CODE = (
    "select coord_ref_sys_code from [Coordinate Reference System] where datum_code = ? "
    "and coord_ref_sys_kind = \"geographic 2D\"")
GEOGRAPHIC_2D_FOR_DATUM_NAME = (
    "select [coordinate reference system].coord_ref_sys_code from [Coordinate Reference System], "
    "Datum where [coordinate reference system].coord_ref_sys_kind = \"geographic 2D\" and "
    "[coordinate reference system].datum_code = ?")
GEOGRAPHIC_2D_FOR_DATUM_AND_MERIDIAN = (
    "select [coordinate reference system].coord_ref_sys_code from [Coordinate Reference System], "
    "Datum, [Prime Meridian] where [coordinate reference system].coord_ref_sys_kind = "
    "\"geographic 2D\" and [coordinate reference system].datum_code = Datum.datum_code and "
    "Datum.datum_name like '%' || ? || '%'"
    " and Datum.prime_meridian_code = [Prime Meridian].prime_meridian_code"
    " and [Prime Meridian].prime_meridian_name = ?")
CRS_CODE_BY_EXACT_NAME = (
    "select coord_ref_sys_code from [Coordinate Reference System] where coord_ref_sys_name = ?")
FIND_DATUM_NAMES = (
    "SELECT DATUM_NAME FROM DATUM WHERE DATUM_TYPE = 'geodetic' "
    "AND DATUM_NAME NOT LIKE '%International Terrestrial Reference Frame%' "
    "AND DATUM_NAME NOT LIKE '%Not Specified%' "
    "AND DATUM_NAME LIKE '%' || ? || '%' ORDER BY DATUM_NAME")
FIND_DATUM_ALIASES = (
    "SELECT Alias.ALIAS FROM Alias INNER JOIN Datum ON Alias.OBJECT_CODE = Datum.DATUM_CODE"
    " WHERE (Datum.DATUM_TYPE = 'geodetic') AND (Datum.DATUM_NAME NOT LIKE "
    "'%International Terrestrial Reference Frame%')"
    "AND (Datum.DATUM_NAME NOT LIKE '%Not Specified%') AND Alias.ALIAS LIKE '%' || ? || '%' "
    "ORDER BY Alias.Alias")
AREA_OF_USE_CODE = "select area_of_use_code from coordinate_operation where coord_op_code = ?"
AREA_BOX = ("select area_south_bound_lat, area_north_bound_lat,area_west_bound_lon, "
            "area_east_bound_lon from Area where area_code = ?")
OPERATION_CODE_FOR_AREA = (
    "SELECT COORD_OP_CODE FROM [COORDINATE_OPERATION], Area where source_crs_code = ?"
    " AND ((COORD_OP_METHOD_CODE = 9603) OR (COORD_OP_METHOD_CODE = 9606)"
    " OR (COORD_OP_METHOD_CODE = 9607))"
    " and coordinate_operation.area_of_use_code = area.area_code and area.area_south_bound_lat = ?"
    " and area.area_north_bound_lat = ? and area.area_east_bound_lon = ?"
    " and area.area_west_bound_lon = ?")
PROJECTED_CRS_FOR_METHOD = (
    "select coord_ref_sys_code from [coordinate reference system], coordinate_operation, "
    "[coordinate_operation method] where source_geogcrs_code = ? and "
    "[coordinate reference system].projection_conv_code = coordinate_operation.coord_op_code and "
    "coordinate_operation.coord_op_method_code = [coordinate_operation method].coord_op_method_code "
    "and [coordinate_operation method].coord_op_method_name = ?")
PROJECTION_PARAMETERS = (
    "select [coordinate_operation parameter value].parameter_code,[coordinate_operation parameter "
    "value].parameter_value from [coordinate_operation parameter value], [coordinate reference "
    "system] where [coordinate_operation parameter value].coord_op_code= [coordinate reference "
    "system].projection_conv_code and [coordinate reference system].coord_ref_sys_code = ?")
GEOGRAPHIC_FOR_ELLIPSOID_AND_AREA = (
    "select [coordinate reference system].coord_ref_sys_code, area.area_west_bound_lon,"
    "area.area_east_bound_lon from [coordinate reference system], datum, ellipsoid, Area where "
    "[coordinate reference system].coord_ref_sys_name not like \"%datum based%\" and "
    "[coordinate reference system].datum_code = datum.datum_code and datum.ellipsoid_code = "
    "ellipsoid.ellipsoid_code and ellipsoid.semi_major_axis = :a and (ellipsoid.semi_minor_axis = :b"
    " or ellipsoid.inv_flattening = :invf) and [coordinate reference system].Area_of_use_code = "
    "Area.area_code and (:lat1 between area.area_south_bound_lat and area.area_north_bound_lat) and "
    "(:lat2 between area.area_south_bound_lat and area.area_north_bound_lat) and "
    "[coordinate reference system].coord_ref_sys_kind = 'geographic 2D' and "
    "(((area.area_west_bound_lon <= area.area_east_bound_lon) and (:lon1 between "
    "(area.area_west_bound_lon) and (area.area_east_bound_lon)) ) or ((area.area_west_bound_lon > "
    "area.area_east_bound_lon) and (( :lon1 between area.area_west_bound_lon and 180) or (:lon1 "
    "between -180 and area.area_east_bound_lon)))) and (((area.area_west_bound_lon <= "
    "area.area_east_bound_lon) and (:lon2 between (area.area_west_bound_lon) and "
    "(area.area_east_bound_lon)) ) or ((area.area_west_bound_lon > area.area_east_bound_lon) and "
    "(( :lon2 between area.area_west_bound_lon and 180) or (:lon2 between -180 and "
    "area.area_east_bound_lon))))")
GT_CODE_FOR_SHIFT = (
    "SELECT gt_code FROM gt_datums WHERE gt_code LIKE ? || '%' AND gt_deltaX BETWEEN ? AND ? "
    "AND gt_deltaY BETWEEN ? AND ? AND gt_deltaZ BETWEEN ? AND ? AND gt_rotX BETWEEN ? AND ? "
    "AND gt_rotY BETWEEN ? AND ? AND gt_rotZ BETWEEN ? AND ? AND gt_scale BETWEEN ? AND ?")
FIND_PROJECTED_SYSTEMS = (
    "SELECT COORD_REF_SYS_NAME AS Projection,  COORD_REF_SYS_CODE AS EPSG, COORD_REF_SYS_KIND AS "
    "Type FROM [Coordinate Reference System] JOIN[Coordinate_operation] ON [coordinate reference "
    "system].projection_conv_code = [coordinate_operation].coord_op_code "
    "WHERE (COORD_REF_SYS_NAME LIKE '%' || ? || '%') AND (COORD_REF_SYS_NAME LIKE '%' || ? || '%') "
    "AND (COORD_REF_SYS_KIND LIKE '%' || ? || '%') "
    "AND (COORD_REF_SYS_NAME NOT LIKE '%(deg)%') AND (COORD_REF_SYS_NAME NOT LIKE '%3D%') "
    "AND (COORD_REF_SYS_NAME NOT LIKE '%(geocentric)%') AND (COORD_REF_SYS_NAME NOT LIKE "
    "'%example%') AND (COORD_REF_SYS_NAME NOT LIKE '%ITRF%') "
    "AND (COORD_REF_SYS_NAME NOT LIKE '%UTM Grid System%') "
    "AND ((COORD_REF_SYS_KIND == 'projected') OR (COORD_REF_SYS_KIND == 'geographic 2D')) "
    "AND (SHOW_CRS = 1) AND COORD_OP_METHOD_CODE != 9826 AND COORD_OP_METHOD_CODE != 9828 "
    "AND COORD_OP_METHOD_CODE != 9830 AND COORD_OP_METHOD_CODE != 9831 AND COORD_OP_METHOD_CODE != "
    "9832 AND COORD_OP_METHOD_CODE != 9833 AND COORD_OP_METHOD_CODE != 9834 AND "
    "COORD_OP_METHOD_CODE != 9841 ORDER BY COORD_REF_SYS_NAME")
STATE_PLANE_RANGES = (
    (26721, 26813), (32001, 32058), (26929, 26998), (32100, 32161), (2759, 2920), (2924, 2930),
    (2967, 2968), (2993, 2994), (3069, 3091), (3309, 3311), (3358, 3365), (3404, 3404),
    (3417, 3438), (3441, 3446), (3452, 3459), (3463, 3560), (3566, 3570), (3582, 3705),
    (3728, 3738), (3753, 3760), (3991, 3991))
FIND_STATE_PLANE_SYSTEMS = (
    "Select Coord_ref_sys_name from [coordinate reference system]"
    "WHERE ([Coordinate Reference System].COORD_REF_SYS_NAME LIKE '%' || ? || '%' ) and (" +
    " OR ".join("coord_ref_sys_code between %d and %d" % r for r in STATE_PLANE_RANGES) +
    ") and show_crs = 1 order by coord_ref_sys_name")
STATE_PLANE_ZONES = "SELECT DISTINCT description FROM state_plane WHERE datum = ? ORDER BY description"
STATE_PLANE_CODES = ("SELECT FIPS_Code, EPSG_Code FROM state_plane WHERE description = ? "
                     "AND datum = ? ORDER BY EPSG_Code")
STATE_PLANE_DESCRIPTION = "SELECT description FROM state_plane WHERE EPSG_Code = ?"

ARC_SECOND = math.pi / 648000.0


def proj_db(sql):
    """Rows of a query on proj.db through the sqlite3 command-line tool."""
    output = subprocess.run(["sqlite3", "-readonly", "-separator", "\t", ARGS.proj_db, sql],
                            check=True, capture_output=True, text=True).stdout
    return [line.split("\t") for line in output.splitlines()]


def tool(*command, stdin=None):
    return subprocess.run(command, check=True, capture_output=True, text=True, input=stdin).stdout


class Catalogue(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.db = sqlite3.connect("file:%s?mode=ro" % ARGS.db, uri=True)

    @classmethod
    def tearDownClass(cls):
        cls.db.close()

    def rows(self, sql, *values):
        return self.db.execute(sql, values).fetchall()

    def first(self, sql, *values):
        row = self.db.execute(sql, values).fetchone()
        return row[0] if row else 0

    def operation_parameters(self, code):
        """The parameter texts as the lookup returns them: coordinate-frame rotations
        negated as text."""
        texts = []
        for value, method, parameter in self.rows(OPERATION_PARAMETERS, code):
            text = self.db.execute("SELECT CAST(? AS TEXT)", (value,)).fetchone()[0]
            if method == 9607 and parameter in (8608, 8609, 8610):
                text = text[1:] if text.startswith("-") else "-" + text
            texts.append(text)
        return texts

    def datum_code_by_name(self, name):
        return self.first(DATUM_CODE_BY_NAME, name) or self.first(OBJECT_CODE_BY_ALIAS, name, "Datum")


class DatumShifts(Catalogue):
    def test_wgs84_operations_of_ed50_are_epsg_helmert_ones(self):
        expected = proj_db(
            "SELECT code, name FROM helmert_transformation WHERE auth_name = 'EPSG' AND deprecated = 0 "
            "AND source_crs_code = 4230 AND target_crs_code = 4326 "
            "AND method_code IN (9603, 9606, 9607) ORDER BY code")
        self.assertGreater(len(expected), 10)
        codes = [row[0] for row in self.rows(WGS84_OPERATION_CODES, 4230)]
        self.assertEqual(sorted(codes), [int(code) for code, _ in expected])
        names = [row[0] for row in self.rows(WGS84_TRANSFORMATION_NAMES, 4230)]
        self.assertEqual(sorted(names), sorted({name for _, name in expected}))

    def test_ed50_parameters_in_metres_arc_seconds_and_ppm(self):
        # The expected values convert EPSG's units with EPSG's own factors;
        # coordinate-frame rotations come back as position-vector rotations.
        expected = proj_db(
            "SELECT h.code, h.method_code, tx * t.conv_factor, ty * t.conv_factor, tz * t.conv_factor, "
            "rx * r.conv_factor / %r, ry * r.conv_factor / %r, rz * r.conv_factor / %r, "
            "scale_difference * s.conv_factor * 1e6 FROM helmert_transformation h "
            "JOIN unit_of_measure t ON t.auth_name = 'EPSG' AND t.code = h.translation_uom_code "
            "LEFT JOIN unit_of_measure r ON r.auth_name = 'EPSG' AND r.code = h.rotation_uom_code "
            "LEFT JOIN unit_of_measure s ON s.auth_name = 'EPSG' AND s.code = h.scale_difference_uom_code "
            "WHERE h.auth_name = 'EPSG' AND h.deprecated = 0 AND source_crs_code = 4230 "
            "AND target_crs_code = 4326 AND method_code IN (9603, 9606, 9607)"
            % ((ARC_SECOND,) * 3))
        units_seen = set()
        for code, method, *values in expected:
            values = [float(value) for value in values if value != ""]
            if method == "9607":
                values[3:6] = [-value for value in values[3:6]]
            got = [float(text) for text in self.operation_parameters(int(code))]
            self.assertEqual(len(got), len(values), code)
            for g, e in zip(got, values):
                self.assertAlmostEqual(g, e, delta=1e-9 * max(1.0, abs(e)), msg=code)
            units_seen.add(method)
        self.assertEqual(units_seen, {"9603", "9606", "9607"})

    def test_microradian_rotations_become_arc_seconds(self):
        code = self.first(OPERATION_CODE_BY_NAME, "ED50 to WGS 84 (32)")
        rx, = proj_db("SELECT rx FROM helmert_transformation WHERE auth_name = 'EPSG' AND code = %d "
                      "AND rotation_uom_code = 9109" % code)[0]
        got = float(self.operation_parameters(code)[3])
        self.assertAlmostEqual(got, float(rx) * 1e-6 / ARC_SECOND, places=9)

    def test_gt_datum_shifts(self):
        with open(ARGS.gt_datum, newline="") as source:
            rows = {row["CODE"]: row for row in csv.DictReader(source)}
        for code in ("NAS-C", "NAR-C", "GEO", "AUA", "AUG", "SIR", "ARF-M", "ADI-M", "IND-I",
                     "TOY-M", "HEN", "PUK"):
            shift = self.rows(DATUM_SHIFT_BY_CODE, code)
            self.assertEqual(len(shift), 1, code)
            expected = [float(rows[code][key]) for key in ("DELTAX", "DELTAY", "DELTAZ")] + [0.0] * 4
            self.assertEqual(list(shift[0]), expected, code)
        self.assertEqual(self.rows(DATUM_SHIFT_BY_CODE, "WGE"), [(0.0,) * 7])
        # GDAL's row for SGM has its fields run together: its shift is EPSG's.
        epsg = proj_db("SELECT tx, ty, tz FROM helmert_transformation WHERE auth_name = 'EPSG' "
                       "AND name = 'Selvagem Grande to WGS 84 (1)'")
        self.assertEqual(len(epsg), 1)
        self.assertEqual(list(self.rows(DATUM_SHIFT_BY_CODE, "SGM")[0]), [float(v) for v in epsg[0]] + [0.0] * 4)
        self.assertEqual(self.rows(DATUM_SHIFT_BY_CODE, "NOPE"), [])
        self.assertEqual(self.rows(DATUM_SHIFT_BY_CODE, "gt_code"), [])
        listed = [code for code, _ in self.rows(FIND_DATUM_SHIFTS, "EUROPEAN 1950")]
        self.assertIn("EUR-7", listed)
        self.assertIn("EUR-M", listed)

    def test_wgc_is_epsg_wgs72_shift(self):
        code = self.first(OPERATION_CODE_BY_NAME, "WGS 72 to WGS 84 (1)")
        expected = [float(text) for text in self.operation_parameters(code)]
        self.assertEqual(list(self.rows(DATUM_SHIFT_BY_CODE, "WGC")[0]), expected)

    def test_seven_parameter_rows_match_their_own_shift(self):
        for code in ("EUR-7", "OGB-7"):
            shift = self.rows(DATUM_SHIFT_BY_CODE, code)[0]
            bounds = [b for value in shift for b in (value - 1, value + 1)]
            found = self.rows(GT_CODE_FOR_SHIFT, code.split("-")[0], *bounds)
            self.assertEqual([row[0] for row in found], [code])

    def geocentric(self, towgs84, points):
        """WGS 84 geocentric coordinates of Airy 1830 points shifted by towgs84 (cs2cs)."""
        output = tool("cs2cs", "-f", "%.4f", "+proj=longlat", "+ellps=airy",
                      "+towgs84=" + ",".join(repr(v) for v in towgs84), "+to", "+proj=geocent",
                      "+datum=WGS84", stdin="".join("%r %r 0\n" % p for p in points))
        return [[float(v) for v in line.split()[:3]] for line in output.splitlines()]

    def test_ogb7_agrees_with_epsg_osgb36_transformation(self):
        # The shift stored for OGB-7 and EPSG's seven-parameter OSGB36 to WGS 84
        # transformation must place points across Great Britain alike, within
        # the accuracy EPSG gives for that transformation. Reading the source
        # row's rotation signs or scale unconverted would miss by tens of metres.
        code, accuracy = proj_db(
            "SELECT code, accuracy FROM helmert_transformation WHERE auth_name = 'EPSG' "
            "AND deprecated = 0 AND source_crs_code = 4277 AND target_crs_code = 4326 "
            "AND method_code = 9606")[0]
        epsg = [float(text) for text in self.operation_parameters(int(code))]
        ogb7 = list(self.rows(DATUM_SHIFT_BY_CODE, "OGB-7")[0])
        points = [(-1.5, 52.5), (-5.0, 56.0), (1.0, 51.2), (-3.0, 58.5), (-6.0, 50.1), (-2.0, 55.0)]
        reference = self.geocentric(epsg, points)

        def worst_miss(shift):
            return max(math.dist(p, q) for p, q in zip(self.geocentric(shift, points), reference))

        def worst_horizontal_miss(shift):
            miss = 0.0
            for (x, y, z), (u, v, w) in zip(self.geocentric(shift, points), reference):
                radius = math.sqrt(u * u + v * v + w * w)
                along = ((x - u) * u + (y - v) * v + (z - w) * w) / radius
                miss = max(miss, math.sqrt(max(0.0, math.dist((x, y, z), (u, v, w)) ** 2 - along ** 2)))
            return miss

        self.assertLess(worst_horizontal_miss(ogb7), float(accuracy))
        opposite_rotations = ogb7[:3] + [-value for value in ogb7[3:6]] + ogb7[6:]
        self.assertGreater(worst_horizontal_miss(opposite_rotations), 20.0)
        scale_as_ratio = ogb7[:6] + [ogb7[6] * 1e-6]
        self.assertGreater(worst_miss(scale_as_ratio), 20.0)


    def test_seven_parameter_rows_are_the_coordinate_frame_shifts_proj_holds(self):
        # PROJ's database holds the NGA seven-parameter shifts of gt_datum.csv
        # as coordinate-frame operations (NGA_7PAR). Applied as position-vector
        # TOWGS84 clauses, the stored rows must place points exactly where
        # PROJ's own pipeline for those operations does.
        points = [(-1.5, 52.5), (-5.0, 56.0), (2.0, 47.0), (15.0, 40.0)]
        for code, source, ellipsoid in (("OGB-7", 4277, "airy"), ("EUR-7", 4230, "intl")):
            shift = self.rows(DATUM_SHIFT_BY_CODE, code)[0]
            (auth, operation), = proj_db(
                "SELECT auth_name, code FROM helmert_transformation WHERE source_crs_auth_name = 'EPSG' "
                "AND source_crs_code = '%d' AND target_crs_code = '4326' AND method_code = '9607' "
                "AND name LIKE '%%NGA_7PAR'" % source)
            pipeline = tool("projinfo", "-k", "operation", "%s:%s" % (auth, operation), "-o", "PROJ", "-q",
                            "--single-line").split()
            expected = tool("cct", "-d", "10", *pipeline,
                            stdin="".join("%r %r 0 0\n" % (lat, lon) for lon, lat in points))
            got = tool("cs2cs", "-f", "%.10f", "+proj=longlat", "+ellps=" + ellipsoid,
                       "+towgs84=" + ",".join(repr(v) for v in shift), "+to", "+proj=longlat",
                       "+datum=WGS84", stdin="".join("%r %r 0\n" % p for p in points))
            self.assertEqual((len(expected.splitlines()), len(got.splitlines())), (len(points), len(points)))
            for want, have in zip(expected.splitlines(), got.splitlines()):
                lat, lon = (float(v) for v in want.split()[:2])
                x, y = (float(v) for v in have.split()[:2])
                self.assertAlmostEqual(x, lon, delta=1e-8, msg=code)
                self.assertAlmostEqual(y, lat, delta=1e-8, msg=code)


class Areas(Catalogue):
    def test_area_of_use_of_an_operation(self):
        code = self.first(OPERATION_CODE_BY_NAME, "ED50 to WGS 84 (1)")
        expected = proj_db(
            "SELECT MIN(CAST(e.code AS INTEGER)), e.south_lat, e.north_lat, e.west_lon, e.east_lon "
            "FROM usage u JOIN extent e ON e.auth_name = u.extent_auth_name AND e.code = u.extent_code "
            "WHERE u.object_table_name = 'helmert_transformation' AND u.object_auth_name = 'EPSG' "
            "AND u.object_code = %d" % code)[0]
        area = self.first(AREA_OF_USE_CODE, code)
        self.assertEqual(area, int(expected[0]))
        box = self.rows(AREA_BOX, area)[0]
        self.assertEqual(list(box), [float(value) for value in expected[1:]])
        south, north, west, east = box
        found = self.rows(OPERATION_CODE_FOR_AREA, 4230, south, north, east, west)
        self.assertIn(code, [row[0] for row in found])
        self.assertEqual(self.rows(AREA_BOX, -1), [])

    def test_every_wgs84_operation_has_an_area_box(self):
        for source in (4230, 4267, 4277, 4284):
            for code, in self.rows(WGS84_OPERATION_CODES, source):
                box = self.rows(AREA_BOX, self.first(AREA_OF_USE_CODE, code))
                self.assertEqual(len(box), 1, code)
                self.assertTrue(all(value is not None for value in box[0]), code)

    def test_area_crossing_the_antimeridian_is_kept_as_epsg_gives_it(self):
        rows = proj_db(
            "SELECT h.code, e.west_lon, e.east_lon FROM helmert_transformation h "
            "JOIN usage u ON u.object_table_name = 'helmert_transformation' "
            "AND u.object_auth_name = 'EPSG' AND u.object_code = h.code "
            "JOIN extent e ON e.auth_name = u.extent_auth_name AND e.code = u.extent_code "
            "WHERE h.auth_name = 'EPSG' AND h.deprecated = 0 AND h.target_crs_code = 4326 "
            "AND h.source_crs_code = 4269 AND h.method_code IN (9603, 9606, 9607) "
            "AND e.west_lon > e.east_lon")
        self.assertTrue(rows)
        code, west, east = int(rows[0][0]), float(rows[0][1]), float(rows[0][2])
        box = self.rows(AREA_BOX, self.first(AREA_OF_USE_CODE, code))[0]
        self.assertEqual((box[2], box[3]), (west, east))

    def test_geographic_system_by_ellipsoid_and_area(self):
        # Airy 1830 over England: the single EPSG geographic 2D system there.
        a, invf, b = (float(v) for v in proj_db(
            "SELECT semi_major_axis, inv_flattening, semi_major_axis * (1 - 1 / inv_flattening) "
            "FROM ellipsoid WHERE auth_name = 'EPSG' AND code = 7001")[0])
        expected = proj_db(
            "SELECT g.code FROM geodetic_crs g JOIN geodetic_datum d ON d.auth_name = g.datum_auth_name "
            "AND d.code = g.datum_code JOIN usage u ON u.object_table_name = 'geodetic_crs' "
            "AND u.object_auth_name = 'EPSG' AND u.object_code = g.code JOIN extent e "
            "ON e.auth_name = u.extent_auth_name AND e.code = u.extent_code "
            "WHERE g.auth_name = 'EPSG' AND g.deprecated = 0 AND g.type = 'geographic 2D' "
            "AND d.ellipsoid_code = 7001 AND 51 BETWEEN e.south_lat AND e.north_lat "
            "AND 53 BETWEEN e.south_lat AND e.north_lat AND -2 BETWEEN e.west_lon AND e.east_lon "
            "AND 0 BETWEEN e.west_lon AND e.east_lon")
        found = self.db.execute(GEOGRAPHIC_FOR_ELLIPSOID_AND_AREA, {
            "a": a, "b": b, "invf": invf, "lon1": -2.0, "lon2": 0.0, "lat1": 51.0,
            "lat2": 53.0}).fetchall()
        self.assertEqual([row[0] for row in found], [int(row[0]) for row in expected])


class GeographicSystems(Catalogue):
    def test_datum_by_name_and_by_alias(self):
        expected = {name: int(code) for code, name in proj_db(
            "SELECT code, name FROM geodetic_datum WHERE auth_name = 'EPSG' "
            "AND name IN ('European Datum 1950', 'World Geodetic System 1972')")}
        for name, code in expected.items():
            self.assertEqual(self.datum_code_by_name(name), code)
        alias_code, = proj_db("SELECT code FROM alias_name WHERE table_name = 'geodetic_datum' "
                              "AND auth_name = 'EPSG' AND alt_name = 'ED50'")[0]
        self.assertEqual(self.first(DATUM_CODE_BY_NAME, "ED50"), 0)
        self.assertEqual(self.datum_code_by_name("ED50"), int(alias_code))
        self.assertEqual(self.datum_code_by_name("no such datum"), 0)
        self.assertEqual(self.datum_code_by_name("DATUM_NAME"), 0)

    def test_datum_names_as_well_known_text_writes_them(self):
        # GDAL's well-known text (PROJ writes it for GDAL) spells datum names with
        # underscores; read back with blanks they find the datum, directly or
        # through an alias.
        for system in (4152, 4230, 4277, 4617, 4759, 4202, 4312):
            wkt = tool("projinfo", "-o", "WKT1_GDAL", "--single-line", "EPSG:%d" % system)
            name = wkt.split('DATUM["', 1)[1].split('"', 1)[0].replace("_", " ")
            datum, = proj_db("SELECT datum_code FROM geodetic_crs WHERE auth_name = 'EPSG' "
                             "AND code = %d" % system)[0]
            self.assertEqual(self.datum_code_by_name(name), int(datum), name)

    def test_geographic_systems_of_a_datum(self):
        datum = self.datum_code_by_name("European Datum 1950")
        expected = proj_db("SELECT code, type FROM geodetic_crs WHERE auth_name = 'EPSG' "
                           "AND deprecated = 0 AND datum_code = %d ORDER BY code" % datum)
        self.assertEqual(sorted(row[0] for row in self.rows(CRS_FOR_DATUM, datum)),
                         [int(code) for code, _ in expected])
        two_d = [int(code) for code, kind in expected if kind == "geographic 2D"]
        self.assertEqual(self.first(GEOGRAPHIC_2D_FOR_DATUM_CODE, datum), two_d[0])
        self.assertEqual(self.first(GEOGRAPHIC_2D_FOR_DATUM_NAME, datum), two_d[0])
        self.assertEqual(self.rows(CRS_FOR_DATUM, -2000), [])

    def test_geographic_system_by_datum_and_prime_meridian(self):
        expected, = proj_db(
            "SELECT g.code FROM geodetic_crs g JOIN geodetic_datum d ON d.auth_name = g.datum_auth_name "
            "AND d.code = g.datum_code JOIN prime_meridian p ON p.auth_name = d.prime_meridian_auth_name "
            "AND p.code = d.prime_meridian_code WHERE g.auth_name = 'EPSG' AND g.deprecated = 0 "
            "AND g.type = 'geographic 2D' AND d.name LIKE '%Nouvelle Triangulation%' "
            "AND p.name = 'Paris'")[0]
        self.assertEqual(self.first(GEOGRAPHIC_2D_FOR_DATUM_AND_MERIDIAN,
                                    "Nouvelle Triangulation", "Paris"), int(expected))

    def test_system_names_the_name_rules_produce(self):
        for name in ("WGS 84", "WGS 72", "NAD83", "NAD27", "NAD83(HARN)", "NAD83(2011)", "OSGB36"):
            expected = proj_db("SELECT code FROM geodetic_crs WHERE auth_name = 'EPSG' "
                               "AND deprecated = 0 AND type = 'geographic 2D' AND name = '%s'" % name)
            self.assertEqual(self.first(CRS_CODE_BY_EXACT_NAME, name), int(expected[0][0]), name)

    def test_datum_names_and_aliases_for_the_dialog(self):
        names = [row[0] for row in self.rows(FIND_DATUM_NAMES, "1950")]
        self.assertIn("European Datum 1950", names)
        self.assertTrue(all("1950" in name for name in names))
        aliases = [row[0] for row in self.rows(FIND_DATUM_ALIASES, "ED50")]
        self.assertIn("ED50", aliases)
        everything = self.rows(FIND_DATUM_NAMES, "")
        self.assertFalse(any("International Terrestrial Reference Frame" in row[0] for row in everything))


class Units(Catalogue):
    def test_ellipsoid_axes_in_metres(self):
        expected = proj_db(
            "SELECT e.code, e.semi_major_axis * u.conv_factor, e.inv_flattening, "
            "e.semi_minor_axis * u.conv_factor FROM ellipsoid e JOIN unit_of_measure u "
            "ON u.auth_name = e.uom_auth_name AND u.code = e.uom_code "
            "WHERE e.auth_name = 'EPSG' AND e.deprecated = 0")
        self.assertTrue(any(row for row in proj_db(
            "SELECT code FROM ellipsoid WHERE auth_name = 'EPSG' AND deprecated = 0 AND uom_code != 9001")))
        got = {row[0]: row[1:] for row in self.rows(
            "SELECT ELLIPSOID_CODE, SEMI_MAJOR_AXIS, INV_FLATTENING, SEMI_MINOR_AXIS, UOM_CODE FROM ellipsoid")}
        self.assertEqual(len(got), len(expected))
        for code, a, invf, b in expected:
            a_got, invf_got, b_got, uom = got[int(code)]
            self.assertAlmostEqual(a_got, float(a), delta=1e-6, msg=code)
            self.assertEqual(invf_got, float(invf) if invf else None, code)
            self.assertEqual(b_got is None, b == "", code)
            self.assertEqual(uom, 9001)

    def test_prime_meridians_in_degrees(self):
        paris, = proj_db("SELECT longitude * 0.9 FROM prime_meridian WHERE auth_name = 'EPSG' "
                         "AND name = 'Paris' AND uom_code = 9105")[0]
        got = self.first("SELECT GREENWICH_LONGITUDE FROM [Prime Meridian] "
                         "WHERE PRIME_MERIDIAN_NAME = ?", "Paris")
        self.assertAlmostEqual(got, float(paris), places=12)


class ProjectedSystems(Catalogue):
    GDAL_PARAMETERS = {
        8801: "latitude_of_origin", 8802: "central_meridian", 8805: "scale_factor",
        8806: "false_easting", 8807: "false_northing", 8811: "latitude_of_center",
        8812: "longitude_of_center", 8813: "azimuth", 8814: "rectified_grid_angle",
        8815: "scale_factor", 8818: "pseudo_standard_parallel_1", 8819: "scale_factor",
        8821: "latitude_of_origin", 8822: "longitude_of_origin", 8823: "standard_parallel_1",
        8824: "standard_parallel_2", 8826: "false_easting", 8827: "false_northing",
        8833: "longitude_of_center"}

    # Well-known text writes the longitude of a false origin (8822) as the
    # central meridian.
    WKT_NAMES = {**GDAL_PARAMETERS, 8822: "central_meridian"}

    def test_projection_parameters_agree_with_projinfo(self):
        # 2009 stores its angles in sexagesimal DMS, 2227 its lengths in US feet.
        for system in (27700, 2009, 2227, 3395, 31370, 2193):
            wkt = tool("projinfo", "-o", "WKT1_GDAL", "--single-line", "EPSG:%d" % system)
            gdal = {}
            for part in wkt.split('PARAMETER["')[1:]:
                key, value = part.split('",', 1)
                gdal[key.lower()] = float(value.split("]", 1)[0])
            parameters = dict(self.rows(PROJECTION_PARAMETERS, system))
            self.assertTrue(parameters, system)
            for code, value in parameters.items():
                # A parameter that the text leaves out reads as 0, as GDAL reads it.
                self.assertAlmostEqual(value, gdal.get(self.WKT_NAMES[code], 0.0), delta=1e-7,
                                       msg="%d %d" % (system, code))

    def test_projected_systems_by_the_projection_name_of_their_text(self):
        # For one system of each projection method, the PROJECTION name that
        # GDAL's well-known text gives it, with underscores read as blanks, is
        # the method name that finds the system among those of its base system.
        # (Tunisia Mining Grid, 9816, is left out: GDAL now names it
        # Tunisia_Mapping_Grid, while the method keeps EPSG's name.)
        examples = proj_db(
            "SELECT c.method_code, MIN(p.code) FROM projected_crs p JOIN conversion_table c "
            "ON c.auth_name = p.conversion_auth_name AND c.code = p.conversion_code "
            "WHERE p.auth_name = 'EPSG' AND p.deprecated = 0 AND c.method_code IN "
            "(1028, 9801, 9802, 9803, 9804, 9805, 9806, 9807, 9808, 9809, 9810, 9811, 9812, "
            "9818, 9819, 9820, 9822, 9827, 9840) GROUP BY c.method_code")
        self.assertGreaterEqual(len(examples), 17)
        for method, system in examples:
            wkt = tool("projinfo", "-o", "WKT1_GDAL", "--single-line", "EPSG:%s" % system)
            name = wkt.split('PROJECTION["', 1)[1].split('"', 1)[0].replace("_", " ")
            base, = self.rows("SELECT SOURCE_GEOGCRS_CODE FROM [Coordinate Reference System] "
                              "WHERE COORD_REF_SYS_CODE = ?", int(system))[0]
            found = [row[0] for row in self.rows(PROJECTED_CRS_FOR_METHOD, base, name)]
            self.assertIn(int(system), found, "%s %s" % (method, name))

    def test_search_for_projected_systems(self):
        names = [row[0] for row in self.rows(FIND_PROJECTED_SYSTEMS, "British", "Grid", "projected")]
        self.assertIn("OSGB36 / British National Grid", names)
        self.assertEqual(names, sorted(names))


class StatePlane(Catalogue):
    def source_rows(self):
        with open(ARGS.stateplane, newline="") as source:
            return [row for row in csv.DictReader(source) if row["EPSG_PCS_CODE"].strip()]

    def test_codes_and_descriptions_by_zone(self):
        rows = self.source_rows()
        for row in rows:
            epsg = int(row["EPSG_PCS_CODE"])
            description = self.first(STATE_PLANE_DESCRIPTION, epsg)
            self.assertTrue(description.startswith(row["STATE"]), epsg)
            codes = self.rows(STATE_PLANE_CODES, description, row["DATUM"])
            self.assertIn((int(row["USGS_CODE"]), epsg), codes)
        for datum in ("NAD27", "NAD83"):
            zones = [row[0] for row in self.rows(STATE_PLANE_ZONES, datum)]
            self.assertEqual(len(zones), len({(r["STATE"], r["ZONE"]) for r in rows if r["DATUM"] == datum}))
            self.assertEqual(zones, sorted(zones))
        self.assertEqual(self.rows(STATE_PLANE_ZONES, "datum"), [])

    def test_every_zone_is_an_epsg_projected_system(self):
        # Some zones keep EPSG codes that are deprecated by now; GDAL still builds them.
        systems = {int(row[0]) for row in proj_db(
            "SELECT code FROM projected_crs WHERE auth_name = 'EPSG'")}
        for datum, epsg in self.rows("SELECT datum, EPSG_Code FROM state_plane"):
            self.assertIn(datum, ("NAD27", "NAD83"))
            self.assertIn(epsg, systems)

    def test_search_for_state_plane_systems(self):
        expected = proj_db(
            "SELECT name FROM projected_crs WHERE auth_name = 'EPSG' AND deprecated = 0 "
            "AND name LIKE '%California%' AND (" +
            " OR ".join("code BETWEEN %d AND %d" % r for r in STATE_PLANE_RANGES) +
            ") ORDER BY name")
        found = self.rows(FIND_STATE_PLANE_SYSTEMS, "California")
        self.assertEqual([row[0] for row in found], [row[0] for row in expected])


class DatumCodes(Catalogue):
    REQUIRED = ("WGE", "WGC", "NAS", "NAR", "EUR", "OGB", "TOY", "ADI", "ARF", "AUA", "AUG", "GEO",
                "HEN", "PUK", "SIR", "IND", "EUR-7", "OGB-7")

    def test_every_row_names_the_geographic_system_of_its_datum(self):
        with open(ARGS.datums, newline="") as source:
            rows = list(csv.DictReader(source))
        self.assertEqual(list(rows[0].keys()), ["CODE", "NAME", "EPSG"])
        codes = [row["CODE"] for row in rows]
        for code in self.REQUIRED:
            self.assertIn(code, codes)
        systems = {int(code): (kind, name) for code, kind, name in proj_db(
            "SELECT g.code, g.type, d.name FROM geodetic_crs g JOIN geodetic_datum d "
            "ON d.auth_name = g.datum_auth_name AND d.code = g.datum_code "
            "WHERE g.auth_name = 'EPSG' AND g.deprecated = 0")}
        for row in rows:
            self.assertEqual(systems[int(row["EPSG"])], ("geographic 2D", row["NAME"]), row["CODE"])
            family = row["CODE"].split("-")[0]
            self.assertTrue(self.rows("SELECT gt_code FROM gt_datums WHERE gt_code LIKE ? || '%'",
                                      family), row["CODE"])


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--db", required=True)
    parser.add_argument("--datums", required=True)
    parser.add_argument("--proj-db", required=True)
    parser.add_argument("--gt-datum", required=True)
    parser.add_argument("--stateplane", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=1)


if __name__ == "__main__":
    main()
