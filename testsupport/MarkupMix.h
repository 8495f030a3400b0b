#pragma once
// The markup mix the import tests and benchmarks share: named points, lines
// and polygons, each with three attributes, written in every exchange format
// the store reads (TWX, KML, GPX, plain shapefile sets) and as GML for the
// peer readers. Everything is deterministic: the same mix gives the same
// bytes, ids included, so that a store read from it can be compared with one
// read before.
//
// Markup i of a kind is named "point i", "line i" or "area i" and carries
//   kind      a text, one of five words;
//   elevation a real with two decimals;
//   visits    an integer.
// Points lie on a grid of 1 000 columns a thousandth of a degree apart;
// lines zigzag and polygons are closed rings around grid cells.
//
// The shapefile and GML writers run GDAL's ogr2ogr on GeoJSON written here;
// the text formats are written directly.

#include <string>

namespace vantorel::testing {

struct MarkupMix {
    int points = 8000;
    int lines = 800;
    int polygons = 200;
    int lineVertices = 200;
    int polygonVertices = 500;

    // n markups in the proportions of the default mix: points 8/9, lines
    // 4/45, polygons 1/45 (rounded down, the points taking the remainder).
    static MarkupMix ofSize(int n);

    int markups() const { return points + lines + polygons; }
};

// Each writes the whole mix; false with the reason in `why` when it cannot.
bool writeMixTwx(const MarkupMix& mix, const std::string& path, std::string& why);
bool writeMixKml(const MarkupMix& mix, const std::string& path, std::string& why);
// Points as waypoints (ele, type = kind, cmt = visits), lines as tracks of
// one segment, polygons as closed routes.
bool writeMixGpx(const MarkupMix& mix, const std::string& path, std::string& why);
// One layer "markups" of every feature, written by ogr2ogr.
bool writeMixGml(const MarkupMix& mix, const std::string& path, std::string& why);
// points.shp, lines.shp and polygons.shp (with .dbf, .shx, .prj and .cpg)
// in folder, written by ogr2ogr; the folder must exist.
bool writeMixShapefiles(const MarkupMix& mix, const std::string& folder, std::string& why);

} // namespace vantorel::testing
