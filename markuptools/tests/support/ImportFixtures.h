#pragma once
// Exchange files for the import tests: point layers that GDAL's ogr2ogr
// writes from a small GeoJSON (KML, GPX, shapefiles), and TWX stores and
// ".twz" packages that the markup store writes itself; and the wait for
// received packages' readings.

#include "testsupport/GdalFixtures.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vantorel::twx {
class TwxStore;
}

namespace markuptools_test {

using vantorel::testing::kOgrGpx;
using vantorel::testing::kOgrKml;
using vantorel::testing::kOgrShapefile;
using vantorel::testing::kTwoPointsOnSampleMap;
using vantorel::testing::LonLat;
using vantorel::testing::writeOgrPoints;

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

// Waits until the package reading worker has read everything asked of it
// (false when it did not within half a minute), then runs the deliveries on
// this, the user-interface thread (wx's pending events).
bool awaitPackageReadings();

} // namespace markuptools_test
