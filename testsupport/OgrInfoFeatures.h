#pragma once
// Features as GDAL's ogrinfo reads them ("ogrinfo -ro -q -al", or one
// layer), the oracle of the import and export tests: each feature's fields
// as printed and its geometry as WKT, which parseWkt splits into parts and
// vertices; and the warnings the tool printed while reading.

#include <map>
#include <string>
#include <utility>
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

// What ogrinfo is asked to read.
struct OgrInfoOpts {
    // The one layer to list ("waypoints" of a GPX file); empty: every layer.
    std::string layer;
};

// ogrinfo's listing of a file, read.
struct OgrInfoListing {
    // The features, in order: the layer's, or every layer's in turn.
    std::vector<OgrInfoFeature> features;
    // What the tool printed on standard error (its warnings), kept apart
    // from the listing: empty when it read the file without a word.
    std::string warnings;
};

// The listing of the file. Throws std::runtime_error with what the tool
// printed on both streams when ogrinfo fails (an unknown layer among other
// things) or is missing, so that a test fails with that text. Values on
// several lines are not read whole.
OgrInfoListing ogrInfoListing(const std::string& path, const OgrInfoOpts& opts = {});

// The features ogrinfo's summary counts in a data source, every layer
// together ("ogrinfo -ro -al -so"); -1 when it cannot read it. output gets
// what the tool printed, for a failing test's message.
int ogrFeatureCount(const std::string& path, std::string& output);

// Its features only: ogrInfoListing(path, opts).features.
std::vector<OgrInfoFeature> ogrInfoFeatures(const std::string& path, const OgrInfoOpts& opts = {});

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

// The simple geometries a WKT geometry is made of, in order, each as
// parseWkt reads it: a member of a GEOMETRYCOLLECTION (nested ones in their
// place), each point of a MULTIPOINT, line of a MULTILINESTRING, polygon
// of a MULTIPOLYGON or POLYHEDRALSURFACE and triangle ("TRIANGLE") of a
// TIN, with the dimension tag of what holds it; a simple geometry alone
// ("LINEARRING" too) is its own one member, and an EMPTY one has none.
// Throws std::runtime_error for a text it cannot read.
std::vector<WktShape> wktMembers(const std::string& wkt);

// x and y of every vertex of the shape, part after part (rings, lines and
// points in turn), as a flat list to compare with a markup's coordinates.
std::vector<std::pair<double, double>> xyVertices(const WktShape& shape);

} // namespace vantorel::testing
