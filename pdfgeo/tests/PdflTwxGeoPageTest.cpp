// Markup annotations on a page that GDAL georeferenced (ISO 32000): their
// page points become map coordinates through the page's map frame, as
// gdalinfo's geotransform places them, in a coordinate system that cs2cs
// reads as the file's own.
#include "pdfgeo/PdflTwxConverter.h"

#include "geokit/Mapframe.h"
#include "pdfgeo/tests/PdfMarkupFixture.h"
#include "testsupport/Command.h"
#include "testsupport/GdalFixtures.h"
#include "testsupport/TempFolder.h"
#include "twx/Twixie.h"
#include "twx/TwxCoordSys.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxStore.h"
#include "twx/TwxUuid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace {

using pdfgeo_test::CosBuilder;
using pdfgeo_test::MarkupPdf;
using vantorel::acrokit::PdflTwxConverter;
using vantorel::testing::CommandResult;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;
using vantorel::testing::systemPython;
using vantorel::toolkit::String;
using vantorel::twx::TwxCoord;
using vantorel::twx::TwxStore;
using vantorel::twx::TwxUuid;

// Page height used to turn PDF coordinates, which grow upwards from the bottom edge, into raster
// rows, which grow downwards from the top.
constexpr int kHeight = 80;

std::string geoPageStr(const String& text) { return text.c_str(); }

// gdalinfo -json's geotransform of the file.
std::vector<double> geoTransformOf(const std::string& file) {
    // repr prints each double with enough digits to read back the same value, so no precision is
    // lost on the way through the pipe.
    const char* script = "import json, sys\nprint(*(repr(v) for v in json.load(sys.stdin)['geoTransform']))\n";
    const CommandResult result =
        runCommand("gdalinfo -json " + shellQuoted(file) + " | " + systemPython() + " -c " + shellQuoted(script));
    EXPECT_TRUE(result.ok()) << result.output;
    // Holds six values in GDAL's order: x origin, x per column, x per row, y origin, y per column,
    // y per row. A number that cannot be read comes out as 0, and the coordinate checks would then
    // fail.
    std::vector<double> transform(6);
    std::istringstream numbers(result.output);
    for (double& value : transform)
        numbers >> value;
    return transform;
}

// cs2cs of one point from the source system to WGS 84 longitude and latitude.
std::pair<double, double> toWgs84(const std::string& source, double x, double y) {
    std::ostringstream input;
    // 17 significant digits carry a double through text unchanged; the stream's default of 6 would
    // round UTM northings to whole metres or worse.
    input.precision(17);
    input << x << ' ' << y << '\n';
    // Nine decimals of a degree are printed, two more than the 1e-7 the caller compares to. The
    // height that cs2cs prints as a third value is not read.
    const CommandResult result =
        runCommand("cs2cs -f %.9f " + shellQuoted(source) + " +to +proj=longlat +datum=WGS84", input.str());
    EXPECT_TRUE(result.ok()) << result.output;
    std::pair<double, double> point;
    std::istringstream(result.output) >> point.first >> point.second;
    return point;
}

// Computes the expected map positions outside the converter, from gdalinfo's geotransform, and
// compares them with the imported vertices. cs2cs then checks that the coordinate system recorded
// in each markup means the same place as the file's.
TEST(PdflTwxGeoPageTest, pagePointsBecomeTheMapCoordinatesGdalAndCs2csGive) {
    for (const std::string& tool :
         std::vector<std::string>{"gdal_create", "gdal_translate", "gdalinfo", "cs2cs", systemPython()})
        ASSERT_TRUE(vantorel::testing::toolAvailable(tool)) << vantorel::testing::missingTool(tool);
    vantorel::testing::TempFolder folder{"markup-geo-page"};
    const std::string file = folder.pathOf("utm.pdf");
    vantorel::testing::makeUtm33GeoPdf(file);
    // Taken from the file as GDAL wrote it, before MarkupPdf opens it and adds annotations.
    const std::vector<double> gt = geoTransformOf(file);

    MarkupPdf pdf(file);
    const CosBuilder b = pdf.build();
    const std::string squareId = geoPageStr(TwxUuid().toText());
    const std::string pointId = geoPageStr(TwxUuid().toText());
    pdf.addAnnot({{"Subtype", b.name("Square")}, {"Rect", b.numbers({10, 20, 30, 40})}, pdf.infoWithId(squareId)});
    pdf.addAnnot({{"Subtype", b.name("Text")}, {"Rect", b.numbers({75.5, 5, 95.5, 60.25})}, pdf.infoWithId(pointId)});
    vantorel::acrokit::PdflGeoDoc& geo = pdf.saveAndOpenGeo();
    ASSERT_EQ(geo.page(0)->mapframeCount(), 1u);
    const vantorel::geokit::Mapframe* only = &geo.page(0)->mapframe(0);
    // The last argument is a map frame index, with -1 letting the converter choose. On a page with
    // one frame, -1 and 0 give the same object. Index 1 is past the end, -2 is no valid choice and
    // page 1 does not exist; these give null instead of a neighbouring frame.
    EXPECT_EQ(PdflTwxConverter::selectMapframe(&geo, 0, -1), only);
    EXPECT_EQ(PdflTwxConverter::selectMapframe(&geo, 0, 0), only);
    EXPECT_EQ(PdflTwxConverter::selectMapframe(&geo, 0, 1), nullptr);
    EXPECT_EQ(PdflTwxConverter::selectMapframe(&geo, 0, -2), nullptr);
    EXPECT_EQ(PdflTwxConverter::selectMapframe(&geo, 1, -1), nullptr);

    TwxStore store;
    PdflTwxConverter converter;
    PdflTwxConverter::ImporterOpts opts(&geo);
    ASSERT_TRUE(converter.import(opts, store));

    struct Expected {
        std::string id;
        std::vector<std::pair<double, double>> page;
    };
    // Page points each annotation should yield: the square's four corners with the first repeated
    // to close the ring, and for the text note the upper left corner of its rectangle, x 75.5 and
    // y 60.25.
    const Expected cases[] = {{squareId, {{10, 20}, {30, 20}, {30, 40}, {10, 40}, {10, 20}}},
                              {pointId, {{75.5, 60.25}}}};
    // A thousandth of a metre on a 1 km map: far below a pixel (10 m), well
    // above the fixed-point steps of the page numbers.
    const double tolerance = 1e-3;
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.id);
        const vantorel::twx::Twixie* markup = store.provider().findTwixie(TwxUuid::fromText(String(c.id)));
        ASSERT_NE(markup, nullptr);
        ASSERT_NE(markup->geometry(), nullptr);
        const auto& coords = markup->geometry()->coordinates();
        ASSERT_EQ(coords.count(), c.page.size());
        const std::string wkt = markup->getCoordSys().code.c_str();
        EXPECT_EQ(markup->getCoordSys().type, vantorel::twx::TwxCoordSys::kDefinition);
        for (size_t i = 0; i < c.page.size(); ++i) {
            const double column = c.page[i].first;
            // One page unit counts as one pixel here. The note at y 60.25 lies at row 80 - 60.25 =
            // 19.75, and its column is 75.5.
            const double row = kHeight - c.page[i].second;
            // GDAL's affine formula. Both terms are kept for x and for y, so the check would also
            // hold for a rotated or sheared page.
            const double x = gt[0] + column * gt[1] + row * gt[2];
            const double y = gt[3] + column * gt[4] + row * gt[5];
            const TwxCoord got = coords.at(uint32_t(i));
            EXPECT_NEAR(got.x, x, tolerance) << "vertex " << i;
            EXPECT_NEAR(got.y, y, tolerance) << "vertex " << i;
            // The recorded system is the file's: both name one place.
            const auto fromOurs = toWgs84(wkt, got.x, got.y);
            const auto fromFile = toWgs84("EPSG:32633", x, y);
            // In degrees: 1e-7 of latitude is about a centimetre on the ground, enough to expose a
            // wrong zone or datum while tolerating the rounding of the printed text.
            EXPECT_NEAR(fromOurs.first, fromFile.first, 1e-7);
            EXPECT_NEAR(fromOurs.second, fromFile.second, 1e-7);
        }
    }
}

} // namespace
