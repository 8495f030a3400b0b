// The save pass that writes georegistered map frames into the PDF: a new
// ISO 32000 viewport read by GDAL (gdalinfo's system and geotransform
// against gdaltransform over the registration points), checked by qpdf and
// read back into an equal map frame; the rewrite of a georegistered frame
// in place, frames left alone when nothing changed, and the removal of a
// dropped frame's viewport.
#include "pdfgeo/MapframeWriter.h"

#include "geokit/CoordSys.h"
#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "host/Cos.h"
#include "host/FileSys.h"
#include "host/PDDoc.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflGeoPage.h"
#include "pdfgeo/PdflMapframe.h"
#include "pdfgeo/tests/HostDocFiles.h"
#include "pdfgeo/tests/HyxTestSupport.h"
#include "pdfgeo/tests/MapframeOptsFixture.h"
#include "pdfgeo/tests/PdfFixture.h"
#include "testsupport/Command.h"
#include "testsupport/GdalFixtures.h"
#include "testsupport/QpdfJson.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Named, not anonymous: the test sources are compiled together.
namespace mapframe_writer_test {

using vantorel::acrokit::PdflGeoDoc;
using vantorel::acrokit::PdflGeoDocOpts;
using vantorel::acrokit::PdflGeoPage;
using vantorel::acrokit::PdflMapframe;
using vantorel::acrokit::PdflMapframeOpts;
using vantorel::acrokit::writeGeoregisteredMapframes;
using vantorel::geokit::CoordSys;
using vantorel::geokit::Mapframe;
using pdfgeo_test::openHost;
using pdfgeo_test::optsForPath;
using pdfgeo_test::polygonOf;
using pdfgeo_test::saveHost;
using vantorel::testing::CommandResult;
using vantorel::testing::makeGeoPdf;
using vantorel::testing::missingTool;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;
using vantorel::testing::systemPython;
using vantorel::testing::TempFolder;
using vantorel::testing::toolAvailable;
using vantorel::toolkit::String;
using yanal::Point;

constexpr double kPageWidth = 600;
constexpr double kPageHeight = 800;

void expectTools(std::initializer_list<std::string> tools) {
    for (const std::string& tool : tools)
        ASSERT_TRUE(toolAvailable(tool)) << missingTool(tool);
}

// One page without any georeference.
std::string writePlainPage(const TempFolder& folder, const std::string& name) {
    return pdfgeo_test::writePdf(
        folder, name,
        pdfgeo_test::onePageObjects("[0 0 600 800]", "/Contents 4 0 R",
                                    {pdfgeo_test::streamObject("", "0 0 1 rg 50 50 500 700 re f")}));
}

double gap(const Point& a, const Point& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// What gdalinfo -json reports of page 1: raster size, geotransform and the
// system's WKT (empty without one).
struct GdalView {
    double width = 0;
    double height = 0;
    double geoTransform[6] = {};
    std::string wkt;

    // GDAL's pixel position of a page point: the page at GDAL's resolution
    // (each axis rounded to whole pixels), rows counted from the top.
    Point pixelOf(const Point& page) const {
        return {page.x * width / kPageWidth, (kPageHeight - page.y) * height / kPageHeight};
    }
    Point worldOfPixel(const Point& pixel) const {
        return {geoTransform[0] + pixel.x * geoTransform[1] + pixel.y * geoTransform[2],
                geoTransform[3] + pixel.x * geoTransform[4] + pixel.y * geoTransform[5]};
    }
};

GdalView readGdal(const std::string& pdf) {
    static const char* script =
        "import json, sys\n"
        "d = json.load(sys.stdin)\n"
        "print(*d['size'], *(repr(v) for v in d.get('geoTransform', [0] * 6)))\n"
        "print(d.get('coordinateSystem', {}).get('wkt', '').replace('\\n', ' '))\n";
    const CommandResult result =
        runCommand("gdalinfo -json " + shellQuoted(pdf) + " | " + systemPython() + " -c " + shellQuoted(script));
    EXPECT_TRUE(result.ok()) << result.output;
    GdalView view;
    std::istringstream lines(result.output);
    lines >> view.width >> view.height;
    for (double& value : view.geoTransform)
        lines >> value;
    lines >> std::ws;
    std::getline(lines, view.wkt);
    return view;
}

// gdaltransform's first-order fit through the ground control points, applied
// to the pixel positions.
std::vector<Point> gdaltransformOrder1(const std::vector<Point>& pixels, const std::vector<Point>& worlds,
                                       const std::vector<Point>& queries) {
    std::ostringstream command;
    command.precision(17);
    command << "gdaltransform -order 1 -output_xy";
    for (size_t i = 0; i < pixels.size(); ++i)
        command << " -gcp " << pixels[i].x << ' ' << pixels[i].y << ' ' << worlds[i].x << ' ' << worlds[i].y;
    std::ostringstream input;
    input.precision(17);
    for (const Point& query : queries)
        input << query.x << ' ' << query.y << '\n';
    const CommandResult result = runCommand(command.str(), input.str());
    EXPECT_TRUE(result.ok()) << result.output;
    std::vector<Point> out;
    std::istringstream lines(result.output);
    Point point;
    while (lines >> point.x >> point.y)
        out.push_back(point);
    EXPECT_EQ(out.size(), queries.size()) << result.output;
    return out;
}

// A Python expression over qpdf --json of the file (see qpdfJson).
std::string qpdfQuery(const std::string& pdf, const std::string& expression) {
    const CommandResult result = vantorel::testing::qpdfJsonValue(pdf, expression);
    EXPECT_TRUE(result.ok()) << result.output;
    return result.output;
}

// The EPSG code GDAL identifies for the file's system ("EPSG:32633").
std::string gdalEpsg(const std::string& pdf) {
    const CommandResult result = runCommand("gdalsrsinfo -e -o epsg " + shellQuoted(pdf));
    EXPECT_TRUE(result.ok()) << result.output;
    std::istringstream words(result.output);
    std::string code;
    words >> code;
    return code;
}

void expectQpdfCheck(const std::string& pdf) {
    const CommandResult check = runCommand("qpdf --check " + shellQuoted(pdf) + " 2>&1");
    EXPECT_TRUE(check.ok()) << check.output;
}

// --- New map frames ------------------------------------------------------------------

struct NewFrameCase {
    const char* name;
    const char* system;
    const char* display;
    // Registration points: page and world.
    std::vector<Point> page;
    std::vector<Point> world;
    // A page-to-world matrix given with the points (null: fitted).
    const yanal::Transform* matrix;
    // The name GDAL's WKT of the saved page gives the system.
    const char* gdalName;
    // The display unit's code ("" for none).
    const char* unitCode;
};

// 2.5 metres per page point, origin (500000, 5000000) at page (100, 100).
yanal::Transform utmMatrix() {
    yanal::Transform matrix;
    matrix.a = 2.5;
    matrix.d = 2.5;
    matrix.e = 500000 - 250;
    matrix.f = 5000000 - 250;
    return matrix;
}

TEST(MapframeWriterTest, NewIsoFrameIsReadByGdalQpdfAndOurReader) {
    expectTools({"gdalinfo", "gdalsrsinfo", "gdaltransform", "qpdf", systemPython()});
    const yanal::Transform twoPointMatrix = utmMatrix();
    const NewFrameCase cases[] = {
        {"utm33-four-points", "EPSG:32633", "MGRS:EPSG:4326",
         {{100, 100}, {500, 100}, {500, 700}, {100, 700}},
         {{500000, 5000000}, {501000, 5000000}, {501000, 5001500}, {500000, 5001500}},
         nullptr, "UTM zone 33N", "FT"},
        {"wgs84-three-points", "EPSG:4326", "",
         {{100, 100}, {500, 100}, {100, 700}},
         {{15.0, 45.0}, {15.04, 45.0}, {15.0, 45.06}},
         nullptr, "WGS 84", ""},
        // Two points cannot place a viewport: the neatline's corners taken
        // through the matrix stand in for them.
        {"utm33-two-points", "EPSG:32633", "EPSG:32633",
         {{100, 100}, {500, 700}},
         {{500000, 5000000}, {501000, 5001500}},
         &twoPointMatrix, "UTM zone 33N", "KM"},
    };
    const std::vector<Point> neatline = {{50, 50}, {50, 750}, {550, 750}, {550, 50}, {50, 50}};
    TempFolder folder;
    for (const NewFrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string plain = writePlainPage(folder, std::string(c.name) + "-plain.pdf");
        const std::string saved = folder.pathOf(std::string(c.name) + ".pdf");
        host::PDDoc hostDoc = openHost(plain);
        std::unique_ptr<Mapframe> written;
        {
            PdflGeoDoc doc{PdflGeoDocOpts(hostDoc)};
            auto* page = dynamic_cast<PdflGeoPage*>(doc.page(0));
            ASSERT_NE(page, nullptr);
            ASSERT_EQ(page->mapframeCount(), 0u);
            PdflMapframeOpts opts(c.system, c.display, String(), polygonOf(c.page), polygonOf(c.world),
                                  polygonOf(neatline), c.matrix ? new yanal::Transform(*c.matrix) : nullptr,
                                  nullptr, false, vantorel::acrokit::kIsoKind);
            opts.name = "Sheet 7";
            Mapframe* added = page->addMapframe(opts);
            ASSERT_NE(added, nullptr);
            ASSERT_TRUE(added->isValid()) << added->errorText();
            added->setDisplayUnit(vantorel::acrokit::unitOfCode(c.unitCode));
            EXPECT_EQ(writeGeoregisteredMapframes(doc), 1);
            // A second pass finds nothing left to write.
            EXPECT_EQ(writeGeoregisteredMapframes(doc), 0);
            written.reset(added->clone());
        }
        saveHost(hostDoc, saved);
        host::pdDocClose(hostDoc);

        expectQpdfCheck(saved);
        EXPECT_EQ(qpdfQuery(saved, "len(page['/VP'])"), "1");

        const GdalView gdal = readGdal(saved);
        EXPECT_NE(gdal.wkt.find(c.gdalName), std::string::npos) << gdal.wkt;
        EXPECT_EQ(gdalEpsg(saved), c.system);
        // GDAL's geotransform against a first-order fit of the page's
        // registration points (at GDAL's resolution) to the world.
        std::vector<Point> pixels;
        std::vector<Point> worlds;
        for (size_t i = 0; i < c.page.size(); ++i) {
            pixels.push_back(gdal.pixelOf(c.page[i]));
            worlds.push_back(written->pageToMapframe(c.page[i].x, c.page[i].y, 0));
        }
        if (pixels.size() < 3) {
            pixels.push_back(gdal.pixelOf({500, 100}));
            worlds.push_back(written->pageToMapframe(500, 100, 0));
        }
        const std::vector<Point> queries = {gdal.pixelOf({50, 50}), gdal.pixelOf({550, 750}), gdal.pixelOf({300, 400})};
        const std::vector<Point> fitted = gdaltransformOrder1(pixels, worlds, queries);
        const double tolerance = c.system == std::string("EPSG:4326") ? 1e-8 : 1e-4;
        for (size_t i = 0; i < fitted.size(); ++i)
            EXPECT_LE(gap(gdal.worldOfPixel(queries[i]), fitted[i]), tolerance) << "query " << i;

        // Our reader gives the map frame back.
        PdflGeoDoc reopened(optsForPath(saved));
        ASSERT_EQ(reopened.pageCount(), 1u);
        ASSERT_EQ(reopened.page(0)->mapframeCount(), 1u);
        const Mapframe& read = reopened.page(0)->mapframe(0);
        ASSERT_TRUE(read.isValid()) << read.errorText();
        EXPECT_TRUE(read.coordSys().isSame(written->coordSys())) << read.coordSys().toWkt(false).c_str();
        EXPECT_EQ(read.uuid(), written->uuid());
        EXPECT_EQ(read.name(), String("Sheet 7"));
        EXPECT_EQ(read.displayCoordSysText(), written->displayCoordSysText());
        EXPECT_EQ(read.displayUnit(), written->displayUnit()) << read.displayUnit().name().c_str();
        ASSERT_EQ(read.neatline().count(), 5u);
        for (size_t i = 0; i < neatline.size(); ++i)
            EXPECT_LE(gap(read.neatline()[i], neatline[i]), 1e-9) << "neatline " << i;
        if (!c.matrix) {
            ASSERT_EQ(read.pagePoints().count(), c.page.size());
            ASSERT_EQ(read.worldPoints().count(), c.world.size());
            for (size_t i = 0; i < c.page.size(); ++i) {
                EXPECT_LE(gap(read.pagePoints()[i], c.page[i]), 1e-9) << "page point " << i;
                EXPECT_LE(gap(read.worldPoints()[i], c.world[i]), tolerance) << "world point " << i;
            }
        }
        for (const Point& probe : {Point(50, 50), Point(550, 750), Point(321, 123)})
            EXPECT_LE(gap(read.pageToMapframe(probe.x, probe.y, 0), written->pageToMapframe(probe.x, probe.y, 0)),
                      tolerance);
    }
}

// --- Frames read from the PDF ------------------------------------------------------------

// A GDAL PDF of one UTM 33N map frame over the whole 100 x 80 page.
std::string makeUtmPdf(const TempFolder& folder, const std::string& name) {
    const std::string pdf = folder.pathOf(name);
    vantorel::testing::makeUtm33GeoPdf(pdf);
    return pdf;
}

// A 100 x 80 page painting a form XObject at twice its size, whose GEO
// measure places WGS 84 on it.
std::string makeFormPdf(const TempFolder& folder, const std::string& name) {
    return pdfgeo_test::writePdf(
        folder, name,
        pdfgeo_test::onePageObjects(
            "[0 0 100 80]", "/Contents 4 0 R /Resources << /XObject << /GeoA 5 0 R >> >>",
            {pdfgeo_test::streamObject("", "q 2 0 0 2 0 0 cm /GeoA Do Q"),
             pdfgeo_test::streamObject(
                 "/Type /XObject /Subtype /Form /BBox [0 0 50 40] /Measure << /Type /Measure /Subtype /GEO "
                 "/Bounds [0 0 50 0 50 40 0 40] /LPTS [0 0 50 0 50 40 0 40] "
                 "/GPTS [45 15 45 15.01 45.01 15.01 45.01 15] /GCS << /Type /GEOGCS /EPSG 4326 >> >>",
                 "0 0 1 rg 0 0 50 40 re f")}));
}

TEST(MapframeWriterTest, GeoregisteredFrameIsRewrittenAndUntouchedOnesStay) {
    expectTools({"gdal_create", "gdal_translate", "gdalinfo", "gdalsrsinfo", "qpdf", systemPython()});
    struct Case {
        const char* name;
        std::string (*make)(const TempFolder&, const std::string&);
        // Whether each form XObject of the page has a measure after the
        // save, as qpdf finds it.
        const char* formMeasures;
    };
    // A viewport is rewritten in place; a form's measure moves to a
    // viewport, so that GDAL reads it too.
    const Case cases[] = {
        {"viewport", &makeUtmPdf, "[]"},
        {"form", &makeFormPdf, "[False]"},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pdf = c.make(folder, std::string(c.name) + ".pdf");
        const std::string saved = folder.pathOf(std::string(c.name) + "-saved.pdf");
        host::PDDoc hostDoc = openHost(pdf);
        vantorel::toolkit::Uuid id;
        {
            PdflGeoDoc doc{PdflGeoDocOpts(hostDoc)};
            ASSERT_EQ(doc.page(0)->mapframeCount(), 1u);
            // Nothing georegistered: nothing written, the document stays
            // clean.
            host::pdDocClearFlags(hostDoc, host::DocNeedsSave);
            EXPECT_EQ(writeGeoregisteredMapframes(doc), 0);
            EXPECT_EQ(host::pdDocFlags(hostDoc) & host::DocNeedsSave, 0u);

            Mapframe& mapframe = doc.page(0)->mapframe(0);
            id = mapframe.uuid();
            vantorel::geokit::MapframeRegistration data;
            data.pagePoints = polygonOf({{0, 0}, {100, 0}, {100, 80}, {0, 80}});
            data.worldPoints =
                polygonOf({{400000, 6000000}, {402000, 6000000}, {402000, 6001600}, {400000, 6001600}});
            ASSERT_TRUE(mapframe.georegister("EPSG:32634", data, false)) << mapframe.errorText();
            EXPECT_EQ(writeGeoregisteredMapframes(doc), 1);
            EXPECT_EQ(writeGeoregisteredMapframes(doc), 0);
            EXPECT_NE(host::pdDocFlags(hostDoc) & host::DocNeedsSave, 0u);
        }
        saveHost(hostDoc, saved);
        host::pdDocClose(hostDoc);

        expectQpdfCheck(saved);
        EXPECT_EQ(qpdfQuery(saved, "len(page['/VP'])"), "1");
        // Whether each form XObject of the page has a measure.
        EXPECT_EQ(qpdfQuery(saved, "[('/Measure' in deref(x)) for x in deref(deref(page.get('/Resources', {}))"
                                   ".get('/XObject', {})).values() if deref(x).get('/Subtype') == '/Form']"),
                  c.formMeasures);
        const GdalView gdal = readGdal(saved);
        EXPECT_EQ(gdalEpsg(saved), "EPSG:32634");
        // 20 metres per page point, at GDAL's resolution of each axis.
        EXPECT_NEAR(gdal.geoTransform[0], 400000, 1e-4);
        EXPECT_NEAR(gdal.geoTransform[1], 20 * 100 / gdal.width, 1e-8);
        EXPECT_NEAR(gdal.geoTransform[3], 6001600, 1e-4);
        EXPECT_NEAR(gdal.geoTransform[5], -20 * 80 / gdal.height, 1e-8);

        PdflGeoDoc reopened(optsForPath(saved));
        ASSERT_EQ(reopened.page(0)->mapframeCount(), 1u);
        const Mapframe& read = reopened.page(0)->mapframe(0);
        ASSERT_TRUE(read.isValid()) << read.errorText();
        EXPECT_EQ(read.uuid(), id);
        EXPECT_TRUE(read.coordSys().isSame(CoordSys("EPSG:32634")));
        EXPECT_LE(gap(read.pageToMapframe(50, 40, 0), Point(401000, 6000800)), 1e-4);
    }
}

TEST(MapframeWriterTest, DroppedFrameLeavesThePage) {
    expectTools({"gdal_create", "gdal_translate", "qpdf", systemPython()});
    TempFolder folder;
    const std::string pdf = makeUtmPdf(folder, "stored.pdf");
    const std::string saved = folder.pathOf("saved.pdf");
    ASSERT_EQ(qpdfQuery(pdf, "len(page['/VP'])"), "1");
    host::PDDoc hostDoc = openHost(pdf);
    {
        PdflGeoDoc doc{PdflGeoDocOpts(hostDoc)};
        ASSERT_TRUE(doc.page(0)->removeMapframeAt(0));
        EXPECT_EQ(writeGeoregisteredMapframes(doc), 1);
        EXPECT_EQ(writeGeoregisteredMapframes(doc), 0);
    }
    saveHost(hostDoc, saved);
    host::pdDocClose(hostDoc);

    expectQpdfCheck(saved);
    EXPECT_EQ(qpdfQuery(saved, "'/VP' in page"), "False");
    PdflGeoDoc reopened(optsForPath(saved));
    EXPECT_EQ(reopened.page(0)->mapframeCount(), 0u);
}

// A page that stores its display order reads only the map frames listed
// there: the new one joins the list.
TEST(MapframeWriterTest, PageWithStoredOrderListsTheNewFrame) {
    TempFolder folder;
    const std::string pdf = pdfgeo_test::writePdf(
        folder, "ordered.pdf", pdfgeo_test::onePageObjects("[0 0 600 800]", "/PXRW:Info << /SO [] >>"));
    const std::string saved = folder.pathOf("ordered-saved.pdf");
    host::PDDoc hostDoc = openHost(pdf);
    vantorel::toolkit::Uuid id;
    {
        PdflGeoDoc doc{PdflGeoDocOpts(hostDoc)};
        PdflMapframeOpts opts("EPSG:32633", "", String(), polygonOf({{0, 0}, {600, 0}, {600, 800}}),
                              polygonOf({{500000, 5000000}, {506000, 5000000}, {506000, 5008000}}), yanal::Polygon(),
                              nullptr, nullptr, false, vantorel::acrokit::kIsoKind);
        Mapframe* added = doc.page(0)->addMapframe(opts);
        ASSERT_NE(added, nullptr);
        id = added->uuid();
        EXPECT_EQ(writeGeoregisteredMapframes(doc), 1);
    }
    saveHost(hostDoc, saved);
    host::pdDocClose(hostDoc);

    PdflGeoDoc reopened(optsForPath(saved));
    ASSERT_EQ(reopened.page(0)->mapframeCount(), 1u);
    EXPECT_EQ(reopened.page(0)->mapframe(0).uuid(), id);
}

// --- HYX map frames ------------------------------------------------------------------

// A UTM 33N HYX dictionary over the whole 612 x 792 page.
const std::string kStoredHyx = pdfgeo_test::utm33HyxDict();

// Options of a new map frame of that kind over the 612 x 792 page: one
// metre per point from the world origin at the lower left corner.
std::unique_ptr<PdflMapframeOpts> pageOpts(int kind, const char* system = "EPSG:32633", double east = 510000,
                                           double north = 5310000) {
    return std::make_unique<PdflMapframeOpts>(
        system, "", String(), polygonOf({{0, 0}, {612, 0}, {612, 792}, {0, 792}}),
        polygonOf({{east, north}, {east + 612, north}, {east + 612, north + 792}, {east, north + 792}}),
        yanal::Polygon(), nullptr, nullptr, false, kind);
}

void saveHyxPdf(pdfgeo_test::HyxPdf& pdf, const std::string& file) { saveHost(pdf.hostDoc(), file); }

void expectEqualFrames(const Mapframe& read, const Mapframe& written) {
    EXPECT_TRUE(read.coordSys().isSame(written.coordSys())) << read.coordSys().toWkt(false).c_str();
    EXPECT_EQ(read.uuid(), written.uuid());
    ASSERT_EQ(read.pagePoints().count(), written.pagePoints().count());
    ASSERT_EQ(read.worldPoints().count(), written.worldPoints().count());
    for (size_t i = 0; i < read.pagePoints().count(); ++i) {
        EXPECT_LE(gap(read.pagePoints()[i], written.pagePoints()[i]), 1e-9) << "page point " << i;
        EXPECT_LE(gap(read.worldPoints()[i], written.worldPoints()[i]), 1e-6) << "world point " << i;
    }
}

TEST(MapframeWriterTest, NewHyxFrameJoinsThePagesHyxEntry) {
    expectTools({"qpdf", systemPython()});
    struct Case {
        const char* name;
        const char* stored;
        const char* system;
        double east;
        double north;
        // Whether each dictionary of the saved "HYXDict" has a projection.
        const char* projections;
        const char* viewports;
    };
    const Case cases[] = {
        {"no entry", "", "EPSG:32633", 510000, 5310000, "[True]", "0"},
        {"one dictionary", kStoredHyx.c_str(), "EPSG:32633", 510000, 5310000, "[True, True]", "0"},
        // A datum without a HYX code or shift: the map frame becomes a
        // viewport.
        {"no HYX description", "", "EPSG:27700", 400000, 300000, "[]", "1"},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string saved = folder.pathOf(std::string(c.name) + ".pdf");
        std::unique_ptr<Mapframe> written;
        {
            pdfgeo_test::HyxPdf pdf(c.stored);
            const uint32_t before = pdf.page().mapframeCount();
            Mapframe* added = pdf.page().addMapframe(*pageOpts(vantorel::acrokit::kHyxKind, c.system, c.east, c.north));
            ASSERT_NE(added, nullptr);
            ASSERT_TRUE(added->isValid()) << added->errorText();
            written.reset(added->clone());
            PdflGeoDoc& doc = *pdf.page().pdfDocument();
            EXPECT_EQ(writeGeoregisteredMapframes(doc), 1);
            EXPECT_EQ(writeGeoregisteredMapframes(doc), 0);
            EXPECT_EQ(before + 1, pdf.page().mapframeCount());
            saveHyxPdf(pdf, saved);
        }
        expectQpdfCheck(saved);
        EXPECT_EQ(qpdfQuery(saved, "len(page.get('/VP', []))"), c.viewports);
        EXPECT_EQ(qpdfQuery(saved, "(lambda h: [('/Projection' in deref(d)) for d in h] if isinstance(h, list) "
                                   "else ['/Projection' in h])(deref(page.get('/HYXDict', [])))"),
                  c.projections);
        // The page lists the new map frame last, as it did before the save.
        PdflGeoDoc reopened(optsForPath(saved));
        const uint32_t count = reopened.page(0)->mapframeCount();
        ASSERT_EQ(count, c.stored[0] ? 2u : 1u);
        const Mapframe& read = reopened.page(0)->mapframe(count - 1);
        ASSERT_TRUE(read.isValid()) << read.errorText();
        expectEqualFrames(read, *written);
    }
}

TEST(MapframeWriterTest, HyxFrameGeoregisteredOrReplacedByIso) {
    expectTools({"qpdf", systemPython()});
    struct Case {
        const char* name;
        bool replace;
        const char* viewports;
        const char* hyxEntry;
    };
    const Case cases[] = {
        // Rewritten in place.
        {"georegistered", false, "0", "True"},
        // The georegistration's replacement: a new ISO map frame, the HYX
        // one dropped from the page.
        {"replaced", true, "1", "False"},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string saved = folder.pathOf(std::string(c.name) + ".pdf");
        std::unique_ptr<Mapframe> written;
        {
            pdfgeo_test::HyxPdf pdf(kStoredHyx);
            ASSERT_EQ(pdf.page().mapframeCount(), 1u);
            Mapframe& stored = pdf.page().mapframe(0);
            if (c.replace) {
                const auto opts = pageOpts(vantorel::acrokit::kIsoKind);
                Mapframe* added = pdf.page().addMapframe(*opts);
                ASSERT_NE(added, nullptr);
                written.reset(added->clone());
                ASSERT_TRUE(pdf.page().removeMapframe(stored.uuid()));
            } else {
                const auto opts = pageOpts(vantorel::acrokit::kHyxKind);
                vantorel::geokit::MapframeRegistration data;
                data.pagePoints = opts->pagePoints;
                data.worldPoints = opts->worldPoints;
                ASSERT_TRUE(stored.georegister(opts->coordSysText, data, false)) << stored.errorText();
                written.reset(stored.clone());
            }
            PdflGeoDoc& doc = *pdf.page().pdfDocument();
            EXPECT_EQ(writeGeoregisteredMapframes(doc), c.replace ? 2 : 1);
            EXPECT_EQ(writeGeoregisteredMapframes(doc), 0);
            saveHyxPdf(pdf, saved);
        }
        expectQpdfCheck(saved);
        EXPECT_EQ(qpdfQuery(saved, "len(page.get('/VP', []))"), c.viewports);
        EXPECT_EQ(qpdfQuery(saved, "'/HYXDict' in page"), c.hyxEntry);
        PdflGeoDoc reopened(optsForPath(saved));
        ASSERT_EQ(reopened.page(0)->mapframeCount(), 1u);
        const Mapframe& read = reopened.page(0)->mapframe(0);
        ASSERT_TRUE(read.isValid()) << read.errorText();
        expectEqualFrames(read, *written);
    }
}

} // namespace mapframe_writer_test
