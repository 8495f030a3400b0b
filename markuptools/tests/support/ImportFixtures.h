#pragma once
// Exchange files for the import tests: point layers that GDAL's ogr2ogr
// writes from a small GeoJSON (KML, GPX, shapefiles), and TWX stores and
// ".twz" packages that the markup store writes itself.

#include "testsupport/Command.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vantorel::twx {
class TwxStore;
}

namespace markuptools_test {

// Longitude, latitude.
using LonLat = std::pair<double, double>;

// Two points inside the sample map's neatline: UTM 33 N (505000, 5396000)
// and (503000, 5395000) (cs2cs).
inline const std::vector<LonLat> kTwoPointsOnSampleMap = {{15.067975, 48.717009}, {15.040778, 48.708026}};

// ogr2ogr's output formats, by their driver names.
inline const char* const kOgrKml = "KML";
inline const char* const kOgrGpx = "GPX";
inline const char* const kOgrShapefile = "ESRI Shapefile";

// The points as a GeoJSON layer (WGS 84) beside path ("<path>.geojson"),
// converted by ogr2ogr with the driver into path (a ".shp" path gets its
// ".shx", ".dbf" and ".prj" beside it). The tool's result.
vantorel::testing::CommandResult writeOgrPoints(const std::string& path, const char* driver,
                                                const std::vector<LonLat>& points);

// A store of point markups at the points in WGS 84 ("EPSG:4326"), one
// collection.
std::unique_ptr<vantorel::twx::TwxStore> pointStore(const std::vector<LonLat>& points);

// A PDF file that goes into a package as a resource of that name; an
// attachment one is also attached to the store's first markup.
struct PackagePdf {
    std::string name;
    std::string sourcePath;
    bool attachment = false;
};

// Writes the store as a ".twz" package (with the PDFs as resources) or, for
// a ".twx" path, as a TWX XML store. False with the writer's message in
// error when writing fails.
bool writeStore(vantorel::twx::TwxStore& store, const std::string& path, std::string& error,
                const std::vector<PackagePdf>& pdfs = {});

} // namespace markuptools_test
