#pragma once
// Features as GDAL's ogrinfo reads them ("ogrinfo -ro -al"), the oracle of
// the import tests: each feature's fields as printed and its geometry as
// WKT, which parseWkt splits into parts and vertices.

#include <map>
#include <string>
#include <vector>

namespace vantorel::testing {

// One feature of ogrinfo's listing.
struct OgrInfoFeature {
    // Field name -> value as printed ("(null)" for a null value).
    std::map<std::string, std::string> fields;
    // Field name -> type as printed ("String", "Integer", "Real").
    std::map<std::string, std::string> types;
    // Its geometry's WKT; empty when it has none.
    std::string geometry;
};

// The features of every layer of the file, in order. Throws
// std::runtime_error with the tool's output when ogrinfo fails or is
// missing (a test then fails with that text). Values on several lines are
// not read whole.
std::vector<OgrInfoFeature> ogrInfoFeatures(const std::string& path);

// A WKT geometry in parts: its kind word ("POINT", "MULTILINESTRING",
// "TIN"), its dimension tag ("", "Z", "M" or "ZM") and its parts, each a
// list of vertices of as many numbers as the tag gives (2, 3 or 4). A
// point is one part of one vertex, a line one part, a polygon one part per
// ring; each point of a multipoint, line of a multiline and ring of a
// multipolygon (the polygons one after the other) is a part. "EMPTY" has
// none. Throws std::runtime_error for a text it cannot read.
struct WktShape {
    std::string kind;
    std::string dimensions;
    std::vector<std::vector<std::vector<double>>> parts;
};
WktShape parseWkt(const std::string& wkt);

} // namespace vantorel::testing
