#pragma once
// The page export of the "Collaboration" button's kind "PDFS:Export": the
// markups of the front page written as shapefile sets in WGS 84 longitude
// and latitude (one set each for points, arcs and polygons, made on first
// use, each with its attribute table, ".cpg" and ".prj"), and a manifest
// "<base>.shm" with CR LF lines listing itself and the files of every set
// that was made.
//
// Failure: nothing here throws to its caller but std::logic_error from
// geo's calls before geo's table is acquired. A set whose files cannot be
// made is skipped; an unwritable manifest and a value that cannot be
// converted to the chosen encoding are shown through geo's message box
// (the conversion stops the export; the sets already written stay, are
// closed and are listed in the manifest). Host errors of the save dialog
// show the host's error text. Thread: the host's user-interface thread.

#include "host/AVTypes.h"
#include "host/Cos.h"
#include "host/Fixed.h"
#include "host/PDDoc.h"

#include <optional>
#include <string>
#include <vector>

namespace vantorel::pinlore {

// shapelib's shape types of the three sets.
enum class MarkupShapeType { Point = 1, Arc = 3, Polygon = 5 };

// A markup's shape: page points before pagePointsToGeo, longitude and
// latitude after it (h longitude, v latitude in MarkupGeoShape).
struct MarkupShape {
    MarkupShapeType type = MarkupShapeType::Point;
    std::vector<host::FixedPoint> vertices;
};
struct MarkupGeoShape {
    MarkupShapeType type = MarkupShapeType::Point;
    std::vector<double> longitudes;
    std::vector<double> latitudes;
};

// A markup this export takes: the dictionary has "PXRW:RovUder" or
// "RovUder", or its "Subtype" is the name "Stamp".
bool isExportableMarkup(host::CosObj annotation);
// The "Subtype" name when it is one of "Text", "Stamp", "Circle", "Square",
// "Line", "PolyLine", "Polygon"; else "Unsupported".
std::string markupShapeKind(host::CosObj annotation);
// The shape of a markup in page points: the centre of "Rect" (Stamp,
// Circle), the ring of "Rect" (Text, Square), the pairs of "L" (Line) or
// "Vertices" (PolyLine; Polygon closed by its first vertex). None when the
// key is missing or the kind is unsupported.
std::optional<MarkupShape> markupShape(host::CosObj annotation);
// Each page point through geo's selector 8 on page pageNum of the view's
// document, map frame 0; a failed conversion gives (0, 0).
MarkupGeoShape pagePointsToGeo(const MarkupShape& shape, host::AVDoc view, int pageNum);

// The base of the set names: the path cut at the last "." of its last
// component (so "a.b/marks" stays whole), then trailing "." removed.
std::string shapefileBasePath(const std::string& path);
// The file name of the document's file without its folder (cut after the
// last "/" or "\"); empty without a file or for a path over 257 bytes.
std::string documentFileName(host::PDDoc doc);

// The save dialog for the manifest ("Shapefile Manifest", "*.shm"), the
// proposed name as its file name. True with the chosen path's display text
// in path; false when cancelled or when the host raised an error (shown).
bool chooseManifestPath(const std::string& proposedName, std::string& path);

// Writes the page's exportable markups as shapefile sets of the base of
// path and the manifest; conversions through the view's document (geo's
// selector 8). The attribute values are converted to the encoding id of
// the preference host_encoding (decimal text; missing, 0 or not a number:
// UTF-8). Returns 0.
int exportPageMarkups(const std::string& path, host::PDPage page, host::AVDoc view);

// The "PDFS:Export" command for the front view: checks that its current
// page holds an exportable markup (else a message), proposes the
// document's name with ".shm", asks for the manifest path and exports.
void exportFrontPageMarkups(host::AVDoc front);

} // namespace vantorel::pinlore
