#pragma once
// A map PDF that carries feature data, for the tests of the Identify
// queries and of the tools built on them: a GeoPackage made by ogr2ogr from
// GeoJSON in UTM 33N, attached to a GDAL-made map of the same area and
// described by data-source and feature-layer dictionaries under
// "PXRW:Info/GeoData", written through the host's Cos layer. Also the
// sqlite3 oracle of text searches over such a package.
//
// The map: 100 x 80 points at 72 dpi over 1000 x 800 m (EPSG:32633), so the
// page point (x, y) is the world point (kWest + 10 x, kSouth + 10 y).
//
// The tables, in the document's layer order (the GeoData's "Layers"):
//   0 "features"  titled "features": name and kind columns; points, lines,
//                 polygons (one with a hole) and their multi kinds.
//   1 "hidden"    titled "hidden": one square over the whole map, behind
//                 the optional-content group "Hidden", which is off.
//   2 "terraces"  titled "terraces": one 3-D polygon (its outline is empty:
//                 a 3-D polygon is no area kind of its own).
//   3 "places"    titled "Points of interest": name, kind, street and link
//                 columns; points only. Values hold a double quote, "Main
//                 Street" and "http://" links; "Gate AB1" and "gate ab12"
//                 differ only in case from an "ab1" search.
// Every layer shows "name" and is bound to no map frame. The data source
// is titled "Features" with the URL "features.gpkg"; a second attachment,
// "broken.gpkg", is no GeoPackage.

#include <map>
#include <set>
#include <string>
#include <vector>

namespace vantorel::testing {

class TempFolder;

// One feature of the map as a test points at it, in page points of the
// first page's map frame.
struct FeatureMapFeature {
    const char* table;
    // Its "name" value.
    const char* name;
    // "point", "line" or "area": its geometry's kind.
    const char* geometry;
    // A point on it: the point itself, on a line, inside an area (never in
    // a hole).
    double x, y;
    // Its bounding box.
    double left, bottom, right, top;
};

// Feature ids by table name.
using TableFids = std::map<std::string, std::set<long long>>;

class FeatureMapFixture {
public:
    static constexpr double kWest = 500000, kSouth = 5000000, kMetresPerPoint = 10;
    static constexpr double kPageWidth = 100, kPageHeight = 80;

    // Builds the files in a fresh temporary folder whose name begins with
    // prefix. mapPages > 1 repeats the map page (each copy with its own
    // map frame of the same area). Throws std::runtime_error with the
    // failing tool's command and output.
    explicit FeatureMapFixture(const std::string& prefix = "feature-map", int mapPages = 1);
    ~FeatureMapFixture();
    FeatureMapFixture(const FeatureMapFixture&) = delete;
    FeatureMapFixture& operator=(const FeatureMapFixture&) = delete;

    // The map PDF with the feature data ("identify.pdf").
    const std::string& pdfPath() const { return pdf_; }
    // The GeoPackage as attached ("features.gpkg"), outside the PDF.
    const std::string& packagePath() const { return package_; }
    // The folder of both; removed with the object.
    const std::string& folder() const;

    // The tables in layer order, and whose layer is visible.
    static const std::vector<std::string>& tables();
    static const std::vector<std::string>& visibleTables();
    // The title of a table's feature layer; empty for an unknown table.
    static std::string titleOf(const std::string& table);
    // The named features a test may point at ("abc spring", "field",
    // "islands abc", "terrace abc", the places). Throws std::out_of_range
    // for an unknown name.
    static const std::vector<FeatureMapFeature>& features();
    static const FeatureMapFeature& feature(const std::string& name);

private:
    TempFolder* folder_;
    std::string package_;
    std::string pdf_;
};

// The oracle of the text search: with sqlite3 on a GeoPackage, the ids of
// each table's rows in which any column but the primary key and the
// geometry matches the GLOB pattern (given whole: "*[aA][bB]1*"). Tables
// without a match are left out. Throws std::runtime_error with sqlite3's
// failure (a missing sqlite3 included).
TableFids sqliteGlobFids(const std::string& package, const std::string& pattern,
                         const std::vector<std::string>& tables);

} // namespace vantorel::testing
