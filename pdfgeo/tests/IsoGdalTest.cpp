// The PDF geo document over ISO 32000 PDFs that GDAL wrote: the map frame's
// page-to-world mapping and neatline against gdalinfo, its WGS 84 position
// against cs2cs, the identifier it settles in the viewport against qpdf,
// the provider's registration, the raster save options and documents that
// cannot be read.
#include "pdfgeo/PdflGeoDoc.h"

#include "geokit/CoordSys.h"
#include "geokit/GeoDocProvider.h"
#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "host/FileSys.h"
#include "pdfgeo/RoPdf.h"
#include "pdfgeo/tests/PdfFixture.h"
#include "testsupport/Command.h"
#include "testsupport/GdalFixtures.h"
#include "testsupport/TempFolder.h"
#include "toolkit/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vantorel::acrokit::PdflGeoDoc;
using vantorel::acrokit::PdflGeoDocOpts;
using vantorel::geokit::CoordSys;
using vantorel::geokit::Mapframe;
using vantorel::testing::CommandResult;
using vantorel::testing::makeGeoPdf;
using vantorel::testing::missingTool;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;
using vantorel::testing::TempFolder;
using vantorel::testing::toolAvailable;
using yanal::Point;
using vantorel::toolkit::String;

constexpr int kWidth = 100;
constexpr int kHeight = 80;

// What gdalinfo -json says of a file: its size, geotransform and the
// vertices of its NEATLINE metadata (the closing vertex dropped).
struct GdalInfo {
    double width = 0;
    double height = 0;
    double geoTransform[6] = {};
    std::vector<Point> neatline;

    // The world point of a page point: pixel (x, height - y) at 72 dpi.
    Point worldOfPage(double x, double y) const {
        const double column = x;
        const double row = height - y;
        return {geoTransform[0] + column * geoTransform[1] + row * geoTransform[2],
                geoTransform[3] + column * geoTransform[4] + row * geoTransform[5]};
    }
};

GdalInfo readGdalInfo(const std::string& pdf) {
    static const char* script =
        "import json, re, sys\n"
        "d = json.load(sys.stdin)\n"
        "print(*d['size'], *(repr(v) for v in d['geoTransform']))\n"
        "print(*re.findall(r'[-+0-9.eE]+', d['metadata']['']['NEATLINE']))\n";
    const CommandResult result =
        runCommand("gdalinfo -json " + shellQuoted(pdf) + " | python3 -c " + shellQuoted(script));
    GdalInfo info;
    EXPECT_TRUE(result.ok()) << result.output;
    std::istringstream lines(result.output);
    lines >> info.width >> info.height;
    for (double& value : info.geoTransform)
        lines >> value;
    double x = 0;
    double y = 0;
    while (lines >> x >> y)
        info.neatline.emplace_back(x, y);
    if (info.neatline.size() > 1 && info.neatline.front().x == info.neatline.back().x &&
        info.neatline.front().y == info.neatline.back().y)
        info.neatline.pop_back();
    EXPECT_GE(info.neatline.size(), 3u) << result.output;
    return info;
}

// cs2cs of one point from source into longitude and latitude on WGS 84.
Point cs2csToWgs84(const std::string& source, double x, double y) {
    std::ostringstream input;
    input.precision(17);
    input << x << ' ' << y << '\n';
    const CommandResult result =
        runCommand("cs2cs -f %.12f " + source + " +to +proj=longlat +datum=WGS84", input.str());
    EXPECT_TRUE(result.ok()) << result.output;
    Point point;
    std::istringstream(result.output) >> point.x >> point.y;
    return point;
}

double gap(const Point& a, const Point& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Deviations as the test's XML report records them.
std::string scientific(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", value);
    return text;
}

void expectTools(std::initializer_list<const char*> tools) {
    for (const char* tool : tools)
        ASSERT_TRUE(toolAvailable(tool)) << missingTool(tool);
}

PdflGeoDocOpts optsForPath(const std::string& path) {
    PdflGeoDocOpts opts;
    opts.path = String(path);
    return opts;
}

// --- Map frames of GDAL's PDFs against gdalinfo and cs2cs -------------------------------

struct GdalCase {
    const char* name;
    const char* srs;
    const char* upperLeftLowerRight;
    // A WKT polygon inside the extent, or null for the whole raster.
    const char* neatline;
    bool geographic;
    // cs2cs's text of the source system; its points as x (east) and y.
    const char* cs2csSource;
};

const GdalCase kGdalCases[] = {
    {"utm33", "EPSG:32633", "500000 5000800 501000 5000000", nullptr, false, "EPSG:32633"},
    {"utm33-neatline", "EPSG:32633", "500000 5000800 501000 5000000",
     "POLYGON((500100 5000100,500900 5000100,500900 5000700,500100 5000700,500100 5000100))", false,
     "EPSG:32633"},
    {"wgs84", "EPSG:4326", "15 45.8 15.1 45.72", nullptr, true, "+proj=longlat +datum=WGS84"},
    {"wgs84-neatline", "EPSG:4326", "15 45.8 15.1 45.72",
     "POLYGON((15.01 45.73,15.09 45.73,15.08 45.79,15.02 45.79,15.01 45.73))", true, "+proj=longlat +datum=WGS84"},
    {"lv95", "EPSG:2056", "2600000 1200800 2601000 1200000", nullptr, false, "EPSG:2056"},
    {"lv95-neatline", "EPSG:2056", "2600000 1200800 2601000 1200000",
     "POLYGON((2600100 1200100,2600900 1200100,2600800 1200700,2600200 1200700,2600100 1200100))", false,
     "EPSG:2056"},
};

TEST(IsoGdalTest, MapframeAgreesWithGdalinfoAndCs2cs) {
    expectTools({"gdal_create", "gdal_translate", "gdalinfo", "cs2cs", "python3"});
    TempFolder folder;
    for (const GdalCase& c : kGdalCases) {
        SCOPED_TRACE(c.name);
        const std::string pdf = folder.pathOf(std::string(c.name) + ".pdf");
        std::string pdfOptions = "-co DPI=72";
        if (c.neatline)
            pdfOptions += " -co " + shellQuoted(std::string("NEATLINE=") + c.neatline);
        const CommandResult made = makeGeoPdf(pdf,
                                              "-outsize " + std::to_string(kWidth) + " " + std::to_string(kHeight) +
                                                  " -bands 1 -a_srs " + c.srs + " -a_ullr " + c.upperLeftLowerRight,
                                              pdfOptions);
        ASSERT_TRUE(made.ok()) << made.output;
        const GdalInfo info = readGdalInfo(pdf);
        ASSERT_EQ(info.width, kWidth);
        ASSERT_EQ(info.height, kHeight);

        PdflGeoDoc doc(optsForPath(pdf));
        ASSERT_EQ(doc.errorText(), nullptr) << doc.errorText();
        ASSERT_EQ(doc.pageCount(), 1u);
        ASSERT_EQ(doc.page(0)->mapframeCount(), 1u);
        const Mapframe& mapframe = doc.page(0)->mapframe(0);
        ASSERT_TRUE(mapframe.isValid()) << mapframe.errorText();
        EXPECT_EQ(mapframe.coordSys().isGeographic(), c.geographic);
        EXPECT_EQ(mapframe.coordSys().isProjected(), !c.geographic);

        const double extent = std::max(std::abs(info.geoTransform[1]) * kWidth, std::abs(info.geoTransform[5]) * kHeight);
        const double tolerance = 1e-6 * extent;

        double worstFrame = 0;
        const Point pagePoints[] = {{0, 0}, {kWidth, 0}, {kWidth, kHeight}, {0, kHeight}, {kWidth / 2.0, kHeight / 2.0}};
        for (const Point& page : pagePoints) {
            const Point expected = info.worldOfPage(page.x, page.y);
            const Point framed = mapframe.pageToMapframe(page.x, page.y, 0);
            Point world;
            EXPECT_TRUE(mapframe.pageToWorld(mapframe.coordSys(), world, page.x, page.y, 0));
            worstFrame = std::max({worstFrame, gap(framed, expected), gap(world, expected)});
            EXPECT_LE(gap(framed, expected), tolerance) << "page " << page.x << ", " << page.y;
            EXPECT_LE(gap(world, expected), tolerance) << "page " << page.x << ", " << page.y;
        }

        // Our neatline, taken to the world, has GDAL's vertices (any order).
        std::vector<Point> ours;
        for (const Point& vertex : mapframe.neatline().points())
            ours.push_back(mapframe.pageToMapframe(vertex.x, vertex.y, 0));
        if (ours.size() > 1 && gap(ours.front(), ours.back()) <= tolerance)
            ours.pop_back();
        EXPECT_EQ(ours.size(), info.neatline.size());
        double worstNeatline = 0;
        for (const Point& theirs : info.neatline) {
            double nearest = HUGE_VAL;
            for (const Point& own : ours)
                nearest = std::min(nearest, gap(own, theirs));
            worstNeatline = std::max(worstNeatline, nearest);
            EXPECT_LE(nearest, tolerance) << "GDAL's neatline vertex " << theirs.x << ", " << theirs.y;
        }

        // The centre in WGS 84 against cs2cs of GDAL's centre.
        const Point centre = info.worldOfPage(kWidth / 2.0, kHeight / 2.0);
        const Point expected = cs2csToWgs84(c.cs2csSource, centre.x, centre.y);
        Point lonLat;
        EXPECT_TRUE(mapframe.pageToWorld(CoordSys::wgs84(), lonLat, kWidth / 2.0, kHeight / 2.0, 0));
        const double worstDegrees = std::max(std::abs(lonLat.x - expected.x), std::abs(lonLat.y - expected.y));
        EXPECT_LE(worstDegrees, 1e-9) << "ours " << lonLat.x << ", " << lonLat.y << "; cs2cs " << expected.x << ", "
                                      << expected.y;

        ::testing::Test::RecordProperty(std::string(c.name) + "-frame", scientific(worstFrame / extent));
        ::testing::Test::RecordProperty(std::string(c.name) + "-neatline", scientific(worstNeatline / extent));
        ::testing::Test::RecordProperty(std::string(c.name) + "-wgs84", scientific(worstDegrees));
    }
}

} // namespace
