// The PDF geo document over ISO 32000 PDFs that GDAL wrote: the map frame's
// page-to-world mapping and neatline against gdalinfo, its WGS 84 position
// against cs2cs, the identifier it settles in the viewport against qpdf,
// the provider's registration, the raster save options and documents that
// cannot be read.
#include "pdfgeo/PdflGeoDoc.h"

#include "geokit/CoordSys.h"
#include "geokit/GeoDocProvider.h"
#include "geokit/GeoPage.h"
#include "geokit/SystemTextReadings.h"
#include "geokit/GeoDocSaveOpts.h"
#include "geokit/Mapframe.h"
#include "host/Cos.h"
#include "host/FileSys.h"
#include "host/PDDoc.h"
#include "pdfgeo/RoPdf.h"
#include "pdfgeo/tests/HostDocFiles.h"
#include "pdfgeo/tests/PdfFixture.h"
#include "testsupport/Command.h"
#include "testsupport/GdalFixtures.h"
#include "testsupport/QpdfJson.h"
#include "testsupport/TempFolder.h"
#include "toolkit/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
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
using pdfgeo_test::openHost;
using pdfgeo_test::optsForPath;
using pdfgeo_test::saveHost;
using vantorel::testing::CommandResult;
using vantorel::testing::makeGeoPdf;
using vantorel::testing::missingTool;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;
using vantorel::testing::systemPython;
using vantorel::testing::TempFolder;
using vantorel::testing::toolAvailable;
using yanal::Point;
using vantorel::toolkit::String;

// Raster size of the test PDFs. At the 72 dpi used below, a pixel is one point, so the page is 100
// by 80 points. For the 1000 by 800 metre extents, a pixel is then 10 metres on both axes, which
// keeps the expected numbers easy to follow by hand.
constexpr int kWidth = 100;
constexpr int kHeight = 80;

// What gdalinfo -json says of a file: its size, geotransform and the
// vertices of its NEATLINE metadata (the closing vertex dropped).
struct GdalInfo {
    double width = 0;
    double height = 0;
    // GDAL's order: origin x, x per column, x per row, origin y, y per column, y per row. For the
    // utm33 case that is 500000, 10, 0, 5000800, 0, -10; the last is negative because rows run
    // downwards.
    double geoTransform[6] = {};
    std::vector<Point> neatline;

    // The world point of a page point: pixel (x, height - y) at 72 dpi.
    Point worldOfPage(double x, double y) const {
        const double column = x;
        // PDF pages count y upwards from the bottom and rasters count rows downwards from the top,
        // hence the flip. In the utm33 case page point (0, 0) becomes row 80 and so y = 5000800 -
        // 80 * 10 = 5000000, the lower edge.
        const double row = height - y;
        return {geoTransform[0] + column * geoTransform[1] + row * geoTransform[2],
                geoTransform[3] + column * geoTransform[4] + row * geoTransform[5]};
    }
};

// Runs gdalinfo through a small Python script that reduces the JSON to bare numbers, which a plain
// stream can then read in a fixed order. It returns a value, so it can only use the EXPECT macros;
// on failure the caller gets whatever was read so far.
GdalInfo readGdalInfo(const std::string& pdf) {
    // Prints the size, the six geotransform values and then every number of the neatline's WKT.
    // repr writes doubles so that they read back unchanged. The pattern also accepts the letter E
    // for exponents, which is harmless because the word POLYGON has none. A file without a
    // NEATLINE makes the lookup raise.
    static const char* script =
        "import json, re, sys\n"
        "d = json.load(sys.stdin)\n"
        "print(*d['size'], *(repr(v) for v in d['geoTransform']))\n"
        "print(*re.findall(r'[-+0-9.eE]+', d['metadata']['']['NEATLINE']))\n";
    const CommandResult result =
        runCommand("gdalinfo -json " + shellQuoted(pdf) + " | " + systemPython() + " -c " + shellQuoted(script));
    GdalInfo info;
    EXPECT_TRUE(result.ok()) << result.output;
    std::istringstream lines(result.output);
    lines >> info.width >> info.height;
    for (double& value : info.geoTransform)
        lines >> value;
    double x = 0;
    double y = 0;
    // Line breaks count as white space here, so whatever follows the first eight numbers is taken
    // as x, y pairs until the input ends.
    while (lines >> x >> y)
        info.neatline.emplace_back(x, y);
    // Exact comparison is enough because a WKT ring repeats its first vertex at the end. A ring of
    // five written vertices is kept as four.
    if (info.neatline.size() > 1 && info.neatline.front().x == info.neatline.back().x &&
        info.neatline.front().y == info.neatline.back().y)
        info.neatline.pop_back();
    // An empty neatline would let the vertex comparison in the map frame test pass without
    // checking anything.
    EXPECT_GE(info.neatline.size(), 3u) << result.output;
    return info;
}

// cs2cs of one point from source into longitude and latitude on WGS 84.
Point cs2csToWgs84(const std::string& source, double x, double y) {
    std::ostringstream input;
    // 17 significant digits carry a double through text without loss; the stream's default of 6
    // would turn 5000400 into 5.0004e+06 and cut finer digits.
    input.precision(17);
    input << x << ' ' << y << '\n';
    // The format asks for decimal degrees with 12 places, fine enough for the 1e-9 degree limit
    // the caller applies. The longlat target gives longitude first, so x is east in the result as
    // well.
    const CommandResult result =
        runCommand("cs2cs -f %.12f " + source + " +to +proj=longlat +datum=WGS84", input.str());
    EXPECT_TRUE(result.ok()) << result.output;
    Point point;
    std::istringstream(result.output) >> point.x >> point.y;
    return point;
}

// Straight distance in the units of the points' own system: metres for the projected cases,
// degrees for the geographic ones. Limits compared with it must be in the same unit.
double gap(const Point& a, const Point& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Deviations as the test's XML report records them.
std::string scientific(double value) {
    // Three significant digits with sign and exponent stay far below 32 characters;
    // 0.000000000123456 becomes "1.23e-10".
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", value);
    return text;
}

// A missing tool counts as a failure, not as a skipped test, and the first one missing is named.
// The function returns void because the ASSERT macros need that.
void expectTools(std::initializer_list<std::string> tools) {
    for (const std::string& tool : tools)
        ASSERT_TRUE(toolAvailable(tool)) << missingTool(tool);
}

// --- Map frames of GDAL's PDFs against gdalinfo and cs2cs -------------------------------

struct GdalCase {
    // Also serves as the PDF's file name and as the prefix of the recorded properties, so each row
    // needs its own.
    const char* name;
    const char* srs;
    // Four numbers in the order of GDAL's -a_ullr: left x, top y, right x, bottom y. The top
    // therefore comes before the bottom, 5000800 before 5000000.
    const char* upperLeftLowerRight;
    // A WKT polygon inside the extent, or null for the whole raster.
    const char* neatline;
    bool geographic;
    // cs2cs's text of the source system; its points as x (east) and y.
    const char* cs2csSource;
};

// Each system appears once with the whole raster and once with its own neatline. The wgs84 and
// lv95 polygons are trapezoids, so code that kept only a bounding box would miss vertices. The
// geographic rows give cs2cs a PROJ string in place of EPSG:4326, whose official axis order is
// latitude first, so that x stays east.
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
    expectTools({"gdal_create", "gdal_translate", "gdalinfo", "cs2cs", systemPython()});
    TempFolder folder;
    for (const GdalCase& c : kGdalCases) {
        SCOPED_TRACE(c.name);
        const std::string pdf = folder.pathOf(std::string(c.name) + ".pdf");
        // Together with worldOfPage this is what makes one raster pixel equal one page point;
        // another resolution would need a scale factor there.
        std::string pdfOptions = "-co DPI=72";
        if (c.neatline)
            pdfOptions += " -co " + shellQuoted(std::string("NEATLINE=") + c.neatline);
        const CommandResult made = makeGeoPdf(pdf,
                                              "-outsize " + std::to_string(kWidth) + " " + std::to_string(kHeight) +
                                                  " -bands 1 -a_srs " + c.srs + " -a_ullr " + c.upperLeftLowerRight,
                                              pdfOptions);
        ASSERT_TRUE(made.ok()) << made.output;
        const GdalInfo info = readGdalInfo(pdf);
        // Checked before any point is compared: the sample points below come from kWidth and
        // kHeight, while worldOfPage flips y with the height gdalinfo reported.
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

        // The longer side of the raster in world units; the absolute value is needed because the
        // row step is negative. For utm33 it is max(10 * 100, 10 * 80) = 1000 metres, which gives
        // a tolerance of 0.001 metre. For wgs84 it is 0.1 degree and the tolerance 1e-7 degree.
        const double extent = std::max(std::abs(info.geoTransform[1]) * kWidth, std::abs(info.geoTransform[5]) * kHeight);
        const double tolerance = 1e-6 * extent;

        double worstFrame = 0;
        // The four corners and the centre. Three corners already fix an affine mapping, so the
        // fourth and the centre would show a mapping that is bent or skewed between them.
        const Point pagePoints[] = {{0, 0}, {kWidth, 0}, {kWidth, kHeight}, {0, kHeight}, {kWidth / 2.0, kHeight / 2.0}};
        for (const Point& page : pagePoints) {
            const Point expected = info.worldOfPage(page.x, page.y);
            const Point framed = mapframe.pageToMapframe(page.x, page.y, 0);
            Point world;
            // Asking for the frame's own system should leave the coordinates as pageToMapframe
            // gives them, so both routes are held to the same expected point.
            EXPECT_TRUE(mapframe.pageToWorld(mapframe.coordSys(), world, page.x, page.y, 0));
            // The largest deviation is kept as well as checked, because the report records it even
            // when every check passes.
            worstFrame = std::max({worstFrame, gap(framed, expected), gap(world, expected)});
            EXPECT_LE(gap(framed, expected), tolerance) << "page " << page.x << ", " << page.y;
            EXPECT_LE(gap(world, expected), tolerance) << "page " << page.x << ", " << page.y;
        }

        // Our neatline, taken to the world, has GDAL's vertices (any order).
        std::vector<Point> ours;
        // The neatline is held in page coordinates, so each vertex goes through the page mapping
        // before it can be compared with GDAL's world vertices.
        for (const Point& vertex : mapframe.neatline().points())
            ours.push_back(mapframe.pageToMapframe(vertex.x, vertex.y, 0));
        // The closing vertex is dropped here too, but by tolerance, since these points have been
        // through a calculation.
        if (ours.size() > 1 && gap(ours.front(), ours.back()) <= tolerance)
            ours.pop_back();
        // The search below only goes from GDAL's vertices to ours, so an extra vertex on our side
        // would go unnoticed without this count.
        EXPECT_EQ(ours.size(), info.neatline.size());
        double worstNeatline = 0;
        for (const Point& theirs : info.neatline) {
            // Starts at infinity so that an empty list of our own fails the check instead of
            // passing it.
            double nearest = HUGE_VAL;
            for (const Point& own : ours)
                nearest = std::min(nearest, gap(own, theirs));
            worstNeatline = std::max(worstNeatline, nearest);
            EXPECT_LE(nearest, tolerance) << "GDAL's neatline vertex " << theirs.x << ", " << theirs.y;
        }

        // The centre in WGS 84 against cs2cs of GDAL's centre.
        const Point centre = info.worldOfPage(kWidth / 2.0, kHeight / 2.0);
        // The input is GDAL's centre and not ours, so an error in our page mapping shows up in
        // this comparison as well as an error in our conversion to WGS 84.
        const Point expected = cs2csToWgs84(c.cs2csSource, centre.x, centre.y);
        Point lonLat;
        EXPECT_TRUE(mapframe.pageToWorld(CoordSys::wgs84(), lonLat, kWidth / 2.0, kHeight / 2.0, 0));
        const double worstDegrees = std::max(std::abs(lonLat.x - expected.x), std::abs(lonLat.y - expected.y));
        // 1e-9 degree is about 0.1 millimetre on the ground. The limit is on each axis by itself,
        // not on the distance.
        EXPECT_LE(worstDegrees, 1e-9) << "ours " << lonLat.x << ", " << lonLat.y << "; cs2cs " << expected.x << ", "
                                      << expected.y;

        ::testing::Test::RecordProperty(std::string(c.name) + "-frame", scientific(worstFrame / extent));
        ::testing::Test::RecordProperty(std::string(c.name) + "-neatline", scientific(worstNeatline / extent));
        ::testing::Test::RecordProperty(std::string(c.name) + "-wgs84", scientific(worstDegrees));
    }
}

// --- The identifier settled in the viewport ---------------------------------------------

// A GDAL PDF of one UTM map frame over the whole page.
std::string makeUtmPdf(const TempFolder& folder, const std::string& name) {
    const std::string pdf = folder.pathOf(name);
    vantorel::testing::makeUtm33GeoPdf(pdf);
    return pdf;
}

// The first viewport of the document's first page.
host::CosObj firstViewport(host::PDDoc doc) {
    host::PDPage page = host::pdDocAcquirePage(doc, 0);
    const host::CosObj viewports = host::cosDictGet(host::pdPageCosObj(page), "VP");
    // The page is acquired only to reach its dictionary and must be released on the way out; the
    // viewport is then used through the still open document.
    host::pdPageRelease(page);
    return host::cosArrayGet(viewports, 0);
}

// The identifier text in the viewport's info record; empty without one.
std::string storedUuid(host::PDDoc doc) {
    const host::CosObj info = host::cosDictGet(firstViewport(doc), "PXRW:Info");
    // The type is checked before the lookup, so a viewport with no info record, as GDAL writes it,
    // yields empty text.
    if (host::cosType(info) != host::CosType::Dict)
        return std::string();
    return host::cosStringValue(host::cosDictGet(info, "UUID"));
}

// The identifier qpdf finds under the info record of the saved file's
// viewport.
std::string qpdfViewportUuid(const std::string& pdf) {
    // Looks through all objects of the file for viewport dictionaries and follows references to
    // the info record and its text. Results are joined with line breaks, so a second viewport with
    // an identifier would make the text differ from the single one expected.
    static const char* expression =
        "'\\n'.join(text(deref(deref(e['value']['/PXRW:Info'])['/UUID'])) for e in objs.values() "
        "if isinstance(e.get('value'), dict) and e['value'].get('/Type') == '/Viewport')";
    const CommandResult result = vantorel::testing::qpdfJsonValue(pdf, expression);
    EXPECT_TRUE(result.ok()) << result.output;
    return result.output;
}

// The stored form is 128 bits as 32 hexadecimal digits without separators; lower-case letters are
// refused.
bool isUpperHex32(const std::string& text) {
    return text.size() == 32 &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(c) || (c >= 'A' && c <= 'F'); });
}

// GDAL writes a map's own system (one it cannot give a code for) with its
// name: a name that holds "+proj" is read back as WKT, never by the
// PROJ-string reader.
TEST(IsoGdalTest, MapWhoseSystemNameHoldsProjIsReadAsWkt) {
    expectTools({"gdal_create", "gdal_translate"});
    TempFolder folder;
    const std::string wkt =
        "PROJCS[\"Site +proj TM\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
        "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
        "PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\",15.5],PARAMETER[\"scale_factor\",0.9999],"
        "PARAMETER[\"false_easting\",300000],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1]]";
    const std::string pdf = folder.pathOf("named.pdf");
    const CommandResult made = makeGeoPdf(pdf,
                                          "-outsize " + std::to_string(kWidth) + " " + std::to_string(kHeight) +
                                              " -bands 1 -a_srs " + shellQuoted(wkt) +
                                              " -a_ullr 300000 5000800 301000 5000000",
                                          "-co DPI=72");
    ASSERT_TRUE(made.ok()) << made.output;

    // The counters run on from earlier work in the same process, so only their change since this
    // point means anything. They are read just before the document is opened.
    const uint64_t handed = vantorel::geokit::projStringsHandedToGdal();
    const uint64_t wktReadings = vantorel::geokit::systemTextReadings().wkt;
    PdflGeoDoc doc(optsForPath(pdf));
    ASSERT_EQ(doc.errorText(), nullptr) << doc.errorText();
    ASSERT_EQ(doc.page(0)->mapframeCount(), 1u);
    const Mapframe& mapframe = doc.page(0)->mapframe(0);
    ASSERT_TRUE(mapframe.isValid()) << mapframe.errorText();
    EXPECT_NE(mapframe.coordSys().name().toStdString().find("+proj"), std::string::npos)
        << mapframe.coordSys().name().c_str();
    Point world;
    EXPECT_TRUE(mapframe.pageToWorld(mapframe.coordSys(), world, 0, 0, 0));
    // Page point (0, 0) is the lower left corner, so it takes the left x and the bottom y of the
    // extent given above, within a millimetre.
    EXPECT_LE(gap(world, {300000, 5000000}), 1e-3) << world.x << ", " << world.y;
    // Checked after the conversion, so that a reading put off until the system is first used is
    // counted too.
    EXPECT_GT(vantorel::geokit::systemTextReadings().wkt, wktReadings);
    EXPECT_EQ(vantorel::geokit::projStringsHandedToGdal(), handed);
}

TEST(IsoGdalTest, CleanHostDocumentGetsTheIdentifierSilentlyAndKeepsIt) {
    expectTools({"gdal_create", "gdal_translate", "qpdf", systemPython()});
    TempFolder folder;
    const std::string pdf = makeUtmPdf(folder, "clean.pdf");
    const std::string saved = folder.pathOf("saved.pdf");

    host::PDDoc hostDoc = openHost(pdf);
    // Shows that GDAL's file starts without an identifier; otherwise the later match could come
    // from the file itself.
    ASSERT_TRUE(storedUuid(hostDoc).empty());
    std::string written;
    {
        // The geo document works on a host document that the test opened. It goes out of scope
        // before the checks below, which shows that the identifier stays in the host document and
        // that the host document outlives it.
        PdflGeoDoc doc{PdflGeoDocOpts(hostDoc)};
        ASSERT_EQ(doc.pageCount(), 1u);
        ASSERT_EQ(doc.page(0)->mapframeCount(), 1u);
        written = doc.page(0)->mapframe(0).uuid().text(1).toStdString();
    }
    EXPECT_TRUE(isUpperHex32(written)) << written;
    EXPECT_EQ(storedUuid(hostDoc), written);
    // The identifier is written into the viewport, yet the document must not count as changed, or
    // the user would be asked to save after merely opening it.
    EXPECT_EQ(host::pdDocFlags(hostDoc) & host::DocNeedsSave, 0u);
    saveHost(hostDoc, saved);
    host::pdDocClose(hostDoc);

    // qpdf reads the saved file independently of the host and of the geo document, so an
    // identifier held only in memory would fail here.
    EXPECT_EQ(qpdfViewportUuid(saved), written);
    PdflGeoDoc reopened(optsForPath(saved));
    ASSERT_EQ(reopened.pageCount(), 1u);
    ASSERT_EQ(reopened.page(0)->mapframeCount(), 1u);
    // The same value after reopening by path means the stored identifier is read back and not made
    // anew.
    EXPECT_EQ(reopened.page(0)->mapframe(0).uuid().text(1).toStdString(), written);
}

TEST(IsoGdalTest, DocumentWithUnsavedChangesGetsNoIdentifier) {
    expectTools({"gdal_create", "gdal_translate"});
    TempFolder folder;
    const std::string pdf = makeUtmPdf(folder, "dirty.pdf");
    host::PDDoc hostDoc = openHost(pdf);
    const host::CosDoc cos = host::pdDocCosDoc(hostDoc);
    // Any change to the catalog will do; its purpose is to raise the needs-save flag, which the
    // next line confirms before the test relies on it.
    host::cosDictPut(host::cosDocRoot(cos), "VantorelTest", host::cosNewInteger(cos, false, 1));
    ASSERT_NE(host::pdDocFlags(hostDoc) & host::DocNeedsSave, 0u);

    std::vector<std::string> readings;
    // Two rounds on the same host document: with nothing stored, each geo document makes up its
    // own identifier, so the two readings must differ. A match would mean it had been kept
    // somewhere or derived from the content.
    for (int round = 0; round < 2; ++round) {
        PdflGeoDoc doc{PdflGeoDocOpts(hostDoc)};
        ASSERT_EQ(doc.pageCount(), 1u);
        ASSERT_EQ(doc.page(0)->mapframeCount(), 1u);
        readings.push_back(doc.page(0)->mapframe(0).uuid().text(1).toStdString());
        EXPECT_TRUE(storedUuid(hostDoc).empty());
    }
    EXPECT_NE(readings[0], readings[1]);
    // The user's own pending change must still be marked as unsaved after both rounds.
    EXPECT_NE(host::pdDocFlags(hostDoc) & host::DocNeedsSave, 0u);
    host::pdDocClose(hostDoc);
}

// --- The registered provider -----------------------------------------------------------

// Nothing in this file names PdflGeoDocProvider: the document must come from
// the registration the library makes when it is loaded.
TEST(IsoGdalTest, RegisteredProviderOpensPdfWithEveryEncoding) {
    expectTools({"gdal_create", "gdal_translate"});
    TempFolder folder;
    const std::string pdf = makeUtmPdf(folder, "provided.pdf");
    std::unique_ptr<vantorel::geokit::GeoDoc> doc(
        vantorel::geokit::GeoDocProvider::createDocument(vantorel::geokit::GeoDocOpts("pdf", String(pdf))));
    ASSERT_NE(doc, nullptr);
    // The factory returns the general document type; the cast proves which class the registration
    // chose for "pdf" and gives access to its options.
    auto* pdfDoc = dynamic_cast<PdflGeoDoc*>(doc.get());
    ASSERT_NE(pdfDoc, nullptr);
    EXPECT_EQ(pdfDoc->opts().encodingsMask, 0xffff);
    ASSERT_EQ(pdfDoc->pageCount(), 1u);
    EXPECT_EQ(pdfDoc->page(0)->mapframeCount(), 1u);
}

// --- Raster save options ---------------------------------------------------------------

// A document of pages with the given crop boxes (width, height).
std::string writePages(const TempFolder& folder, const std::string& name,
                       const std::vector<std::pair<int, int>>& sizes) {
    // Object numbers are the position in this list plus one: the catalog is 1 and the page tree 2.
    // The tree's place is held by an empty string because its Kids are known only after the loop.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    for (size_t index = 0; index < sizes.size(); ++index) {
        // Pages begin at object 3, so two sizes give "3 0 R 4 0 R " and a Count of 2. With no
        // sizes the result is an empty Kids array and a Count of 0, which the last test uses.
        kids += std::to_string(index + 3) + " 0 R ";
        // The media box is larger than every crop box used here, so a resolution worked out from
        // the media box would not match the expected values.
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 3000 3000] /CropBox [0 0 " +
                          std::to_string(sizes[index].first) + " " + std::to_string(sizes[index].second) + "] >>");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(sizes.size()) + " >>";
    return pdfgeo_test::writePdf(folder, name, objects);
}

TEST(IsoGdalTest, PageOptsResolutionFollowsTheLargestPage) {
    struct Case {
        std::vector<std::pair<int, int>> pages;
        int mode;
        int level;
        double resolution;
    };
    // For the 2000 point square, 72 * 3162.28 / 2000 = 113.8 becomes 113. That gives about 3139
    // pixels a side, or 9.85 million in all; 114 would pass ten million. The cap does not rise
    // steadily with the level: in mode 0 it is 200 at level 1, 300 at level 2 and 150 at level 7.
    const Case cases[] = {
        {{{612, 792}}, 0, 1, 200},             // the cap of mode 0, level 1
        {{{100, 100}}, 0, 2, 300},             // small page: the cap
        {{{100, 100}}, 0, 7, 150},
        {{{100, 100}}, 1, 0, 300},
        {{{100, 100}}, 1, 4, 150},
        {{{2000, 2000}}, 0, 1, 113},           // 72 * sqrt(1e7) / 2000, truncated
        {{{100, 100}, {2000, 2000}}, 0, 1, 113}, // the larger page counts
        {{{612, 792}}, 2, 0, 144},             // no table: the default
    };
    TempFolder folder;
    int index = 0;
    for (const Case& c : cases) {
        // The index moves on here, so the file of the first row is pages0.pdf while its failure
        // message says case 1.
        const std::string pdf = writePages(folder, "pages" + std::to_string(index++) + ".pdf", c.pages);
        PdflGeoDoc doc(optsForPath(pdf));
        ASSERT_EQ(doc.errorText(), nullptr) << doc.errorText();
        const vantorel::geokit::GeoDocSaveOpts opts = doc.pageOpts(c.mode, c.level);
        EXPECT_EQ(opts.resolution, c.resolution) << "case " << index;
        // The mode passed in only selects the resolution; the options come back with mode 0 for
        // every row, including those that ask for mode 1 or 2.
        EXPECT_EQ(opts.mode, 0);
        EXPECT_STREQ(opts.compression.c_str(), "FLATE");
    }
}

// --- Documents that cannot be read -----------------------------------------------------

TEST(IsoGdalTest, MissingFileLeavesAnEmptyDocumentWithTheReadersError) {
    TempFolder folder;
    PdflGeoDoc doc(optsForPath(folder.pathOf("absent.pdf")));
    // Opening a missing file does not throw. The document exists with no pages and no host
    // document, and the failure is reported through errorText.
    EXPECT_EQ(doc.pageCount(), 0u);
    EXPECT_EQ(doc.hostDocument(), host::PDDoc());
    ASSERT_NE(doc.errorText(), nullptr);
    ASSERT_NE(doc.roPdf(), nullptr);
    ASSERT_NE(doc.roPdf()->errorMessage(), nullptr);
    // The reader object is kept after the failure, and the document passes on its message word for
    // word.
    EXPECT_STREQ(doc.errorText(), doc.roPdf()->errorMessage());
    EXPECT_NE(std::string(doc.errorText()), "");
    // Written as try and catch, not EXPECT_THROW, because the message matters: it tells this case
    // from the empty page tree below.
    try {
        doc.pageOpts(0, 1);
        ADD_FAILURE() << "no exception";
    } catch (const vantorel::common::AdHocException& error) {
        EXPECT_STREQ(error.what(), "Unable to open PDF document.");
    }
}

TEST(IsoGdalTest, EmptyPageTreeHasNoPageToSize) {
    TempFolder folder;
    const std::string pdf = writePages(folder, "empty.pdf", {});
    PdflGeoDoc doc(optsForPath(pdf));
    EXPECT_EQ(doc.pageCount(), 0u);
    // Unlike the missing file, this PDF opens without an error; having no pages becomes a failure
    // only when pageOpts looks for the largest one.
    ASSERT_EQ(doc.errorText(), nullptr) << doc.errorText();
    try {
        doc.pageOpts(0, 1);
        ADD_FAILURE() << "no exception";
    } catch (const vantorel::common::AdHocException& error) {
        EXPECT_STREQ(error.what(), "No pages found in source doc.");
    }
}

} // namespace
