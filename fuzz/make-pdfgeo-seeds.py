#!/usr/bin/env python3
"""Writes the PdfGeoDocument seeds that reach the HYX reader (a page's
"HYXDict"), the reader of the 3-D georeference entries (a page's
"PXRW:GEO" array naming its 3-D annotation) and the ISO reader's system
texts (a viewport's measure): small one-page PDFs with a
correct cross-reference table, so that the fuzzer starts from inputs the
readers accept. Run from anywhere; writes into fuzz/corpus/PdfGeoDocument."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus", "PdfGeoDocument")

CATALOG = "<< /Type /Catalog /Pages 2 0 R >>"
PAGES = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"


def page(entries):
    return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + entries + " >>"


def stream(dictionary, data):
    return "<< %s /Length %d >>\nstream\n%s\nendstream" % (dictionary, len(data), data)


def pdf(objects):
    out = "%PDF-1.6\n"
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += "%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += "xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += "".join("%010d 00000 n \n" % offset for offset in offsets)
    out += "trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out



def geo_viewport(wkt):
    """An ISO viewport over the whole page whose measure gives its system as
    WKT, with a real registration in UTM zone 33 north."""
    return ("<< /Type /Viewport /BBox [0 0 612 792] /Measure << /Type /Measure /Subtype /GEO "
            "/Bounds [0 1 0 0 1 0 1 1] /GCS << /Type /PROJCS /WKT (" + wkt + ") >> "
            "/GPTS [40.6512168670042229 15 40.6508565155715829 15 40.6508565146023457 15.0004731277829784 "
            "40.6512168660349715 15.0004731303281531] /LPTS [0 1 0 0 1 0 1 1] >> >>")


UTM_WKT_NAMED_PROJ = (
    'PROJCS["WGS_1984_UTM_+proj_Zone_33N",GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",'
    'SPHEROID["WGS_1984",6378137.0,298.257223563]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],'
    'PROJECTION["Transverse_Mercator"],PARAMETER["False_Easting",500000.0],PARAMETER["False_Northing",0.0],'
    'PARAMETER["Central_Meridian",15.0],PARAMETER["Scale_Factor",0.9996],PARAMETER["Latitude_Of_Origin",0.0],'
    'UNIT["Meter",1.0]]')

UTM_REGISTRATION = ("/Registration [[0 0 500000 5300000] [612 0 520000 5300000] "
                    "[612 792 520000 5320000] [0 792 500000 5320000]]")

SEEDS = {
    # One HYX dictionary: UTM zone 33 north with a neatline and display system.
    "hyx-utm.pdf": [CATALOG, PAGES, page(
        "/HYXDict << /Projection << /ProjectionType (UT) /Zone 33 /Hemisphere (N) /Datum (WGE) /Units (M) >> "
        + UTM_REGISTRATION + " /Description (Quarry) /Neatline [10 10 10 700 600 700 600 10] "
        "/Display (MGRS) /PXRW:Info << /UUID (11111111-2222-3333-4444-666666666666) /PDU [/m /sqm /deg] >> >>")],
    # An array of HYX dictionaries: a geographic one with a datum shift, a
    # state plane one in US survey feet, and one given by its page matrix.
    "hyx-array.pdf": [CATALOG, PAGES, page(
        "/HYXDict [<< /Projection << /ProjectionType (GEOGRAPHIC) /Datum (WGE) /ToWGS84 [1 2 3] >> "
        "/Registration [[0 0 10 50] [612 792 11 51]] >> "
        "<< /Projection << /ProjectionType (SPCS) /Zone 405 /Datum (NAR) /Units (USSF) /Ellipsoid (RF) >> "
        "/Registration [[0 0 1981200 609600] [612 792 1981506.0 609904.8]] >> "
        "<< /Projection << /ProjectionType (TC) /OriginLatitude 49 /CentralMeridian -2 /ScaleFactor 0.9996 "
        "/FalseEasting 400000 /FalseNorthing -100000 /Datum (OGB-M) >> /CTM [10 0 0 10 400000 100000] >>]")],
    # A 3-D annotation with its georeference entry: version, type, system,
    # matrix, registration, extents, elevation units and identifier.
    "geo3d-entry.pdf": [CATALOG, PAGES, page(
        "/Annots [4 0 R] /PXRW:GEO [<< /Version 1 /Type (3D GEO) /WKT (EPSG:32633) "
        "/CTM [1 0 0 0 1 0 0 0 1 500000 5300000 0] "
        "/Registration [[0 0 0 500000 5300000 0] [612 792 0 520000 5320000 10]] "
        "/Extents [0 0 0 10 10 5] /Description (Quarry model) /Elevation#20Units (FT) /Display (MGRS) "
        "/PXRW:Info << /UUID (0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0) /Annot 4 0 R >> >>]"),
        "<< /Type /Annot /Subtype /3D /Rect [100 200 300 400] /3DD 5 0 R >>",
        stream("/Type /3D /Subtype /U3D", "U3D")],
    # A geographic 3-D entry without an identifier and with a bad version.
    "geo3d-geographic.pdf": [CATALOG, PAGES, page(
        "/Annots [4 0 R] /PXRW:GEO [<< /Version 1.0 /Type (3d geo) /WKT (EPSG:4326) "
        "/CTM [0.001 0 0 0 0.001 0 0 0 1 15 40 0] /Elevation#20Units (M) "
        "/PXRW:Info << /Annot 4 0 R >> >> << /Version 2 /Type (3D GEO) >>]"),
        "<< /Type /Annot /Subtype /3D /Rect [0 0 612 792] /3DD 5 0 R >>",
        stream("/Type /3D /Subtype /U3D", "U3D")],
    # Map systems whose WKT holds "+proj": one read as WKT, and the same WKT
    # behind a stray character, which GDAL would take for a PROJ string.
    "geo-viewports-wkt-plus-proj.pdf": [CATALOG, PAGES, page(
        "/VP [" + geo_viewport(UTM_WKT_NAMED_PROJ) + " " + geo_viewport("x" + UTM_WKT_NAMED_PROJ) + "]")],
}

for name, objects in SEEDS.items():
    with open(os.path.join(CORPUS, name), "w", newline="\n") as out:
        out.write(pdf(objects))
