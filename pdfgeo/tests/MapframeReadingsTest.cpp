// What the HYX and ISO readers make of whole documents, page by page and map
// frame by map frame, against the readings kept in tests/data: the system's
// text and WKT (the completed one), display system, units, matrices (%.17g),
// neatline, registration points and whether a page point reaches WGS 84. The
// documents hold one page, or many pages whose systems and datums repeat
// (shared and copied dictionaries, equal texts on sheets of other extents)
// or differ, so that remembering a reading between pages cannot give one
// page another page's result.
//
// The kept readings were written by the readers themselves, so they hold
// what the readers made then, faults and all. Their numbers are checked
// here against what the documents say and against GDAL: each frame's
// matrix takes its page registration points to its world ones, and the
// neatline's first vertex reaches WGS 84 where GDAL puts its world point,
// converted from the system the document states (the kept text says only
// whether it does). The texts of the systems the
// readers complete, the units, names and display systems are the readers'
// own; a sample was checked by hand against the documents (UTM 33N on
// WGS 84 for the first sheets, the state plane zone in US survey feet with
// its MGRS display, the local system in feet, no map frame for the unknown
// datum).
//
// A reading that differs from the kept one is written beside the test's
// temporary files and named in the failure.

#include "geokit/CoordSys.h"
#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflMapframe.h"
#include "pdfgeo/tests/PdfFixture.h"
#include "testsupport/Command.h"
#include "testsupport/GdalFixtures.h"
#include "testsupport/KeptText.h"
#include "testsupport/PointOracle.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using vantorel::acrokit::PdflGeoDoc;
using vantorel::acrokit::PdflGeoDocOpts;
using vantorel::acrokit::PdflMapframe;
using vantorel::geokit::CoordSys;
using vantorel::geokit::Mapframe;
using vantorel::testing::CommandResult;
using vantorel::testing::TempFolder;

// --- Readings as text ---------------------------------------------------------------

std::string number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string points(const yanal::Polygon& polygon) {
    std::string text;
    for (const yanal::Point& point : polygon.points())
        text += " (" + number(point.x) + " " + number(point.y) + ")";
    return text;
}

std::string matrix(const yanal::Transform& t) {
    return number(t.a) + " " + number(t.b) + " " + number(t.c) + " " + number(t.d) + " " + number(t.e) + " " +
           number(t.f);
}

std::string unit(const vantorel::toolkit::Unit& u) { return u.name().toStdString() + " " + number(u.factor()); }

std::string mapframeReading(const Mapframe& frame) {
    const auto* pdf = dynamic_cast<const PdflMapframe*>(&frame);
    std::string text;
    text += "  kind " + std::to_string(pdf ? int(pdf->kind()) : -1) + "\n";
    text += "  name " + frame.name().toStdString() + "\n";
    text += "  text " + frame.coordSysText().toStdString() + "\n";
    text += "  wkt " + frame.coordSys().toWkt(false).toStdString() + "\n";
    text += "  display " + frame.displayCoordSysText().toStdString() + "\n";
    text += "  grid " + frame.gridName().toStdString() + "\n";
    text += "  units " + unit(frame.worldUnit()) + " / " + unit(frame.displayUnit()) + "\n";
    text += "  geographic " + std::to_string(frame.worldIsGeographic()) + "\n";
    text += "  pageToWorld " + matrix(frame.pageToWorldTransform()) + "\n";
    text += "  worldToPage " + matrix(frame.worldToPageTransform()) + "\n";
    text += "  neatline" + points(frame.neatline()) + "\n";
    text += "  page" + points(frame.pagePoints()) + "\n";
    text += "  world" + points(frame.worldPoints()) + "\n";
    // Whether the neatline's first vertex reaches WGS 84; where it lands,
    // the completed system's datum shift at work, is checked against GDAL.
    static const CoordSys wgs84("EPSG:4326");
    yanal::Point onEarth;
    const yanal::Point corner = frame.neatline().count() ? frame.neatline()[0] : yanal::Point();
    text += "  wgs84 " + std::to_string(frame.pageToWorld(wgs84, onEarth, corner.x, corner.y, 0)) + "\n";
    return text;
}

std::string documentReading(const std::string& path, int mask) {
    PdflGeoDocOpts opts;
    opts.path = vantorel::toolkit::String(path);
    opts.encodingsMask = mask;
    PdflGeoDoc document(opts);
    std::string text = "error " + std::string(document.errorText() ? document.errorText() : "") + "\n";
    for (uint32_t p = 0; p < document.pageCount(); ++p) {
        vantorel::geokit::GeoPage* page = document.page(p);
        text += "page " + std::to_string(p) + " frames " + std::to_string(page->mapframeCount()) + "\n";
        for (uint32_t f = 0; f < page->mapframeCount(); ++f)
            text += mapframeReading(page->mapframe(f));
    }
    return text;
}

// --- HYX documents ------------------------------------------------------------------

const char* const kUtm33 = "<< /ProjectionType (UT) /Zone 33 /Hemisphere (N) /Datum (WGE) /Units (M) >>";

std::string registration(double x0, double y0, double width, double height) {
    auto item = [](double px, double py, double wx, double wy) {
        return "[" + number(px) + " " + number(py) + " " + number(wx) + " " + number(wy) + "]";
    };
    return "/Registration [" + item(0, 0, x0, y0) + " " + item(612, 0, x0 + width, y0) + " " +
           item(612, 792, x0 + width, y0 + height) + " " + item(0, 792, x0, y0 + height) + "]";
}

// Pages' "HYXDict" values; objects after the pages are numbered from
// 3 + pages.size() on.
std::string writeHyxPages(const TempFolder& folder, const std::string& name, const std::vector<std::string>& dicts,
                          const std::vector<std::string>& extraObjects) {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
    std::string kids;
    for (size_t i = 0; i < dicts.size(); ++i)
        kids += std::to_string(3 + i) + " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(dicts.size()) + " >>");
    for (const std::string& dict : dicts)
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /HYXDict " + dict + " >>");
    objects.insert(objects.end(), extraObjects.begin(), extraObjects.end());
    return pdfgeo_test::writePdf(folder, name, objects);
}

// "SHARED" stands for the reference to one projection dictionary that
// several pages share.
std::vector<std::string> manyHyxPages() {
    const std::string neatline = " /Neatline [20 20 20 770 590 770 590 20]";
    const std::string sphere =
        "<< /Description (Local Datum) /Ellipsoid << /Description (Clarke) /SemiMajorAxis 6378206.4 "
        "/SemiMinorAxis 6356583.8 >> /ToWGS84 << /dx -8 /dy 160 /dz 176 >> >>";
    const std::string sphereOtherShift =
        "<< /Description (Local Datum) /Ellipsoid << /Description (Clarke) /SemiMajorAxis 6378206.4 "
        "/SemiMinorAxis 6356583.8 >> /ToWGS84 << /dx -9 /dy 151 /dz 185 >> >>";
    return {
        // Sheets of one system: copies, then a shared indirect dictionary.
        "<< /Projection " + std::string(kUtm33) + " " + registration(500000, 5300000, 20000, 26000) +
            " /Description (Sheet one) >>",
        "<< /Projection " + std::string(kUtm33) + " " + registration(520000, 5300000, 20000, 26000) + neatline +
            " >>",
        "<< /Projection SHARED " + registration(540000, 5326000, 20000, 26000) + " >>",
        "<< /Projection SHARED " + registration(560000, 5326000, 20000, 26000) + " >>",
        // The same projection on other datums, and another zone.
        "<< /Projection << /ProjectionType (UT) /Zone 33 /Hemisphere (N) /Datum (EUR) /Units (M) >> " +
            registration(500000, 5300000, 20000, 26000) + " >>",
        "<< /Projection << /ProjectionType (GEODETIC) /Datum (EUR-7) >> " + registration(15, 47, 0.2, 0.26) + " >>",
        "<< /Projection << /ProjectionType (GEODETIC) /Datum (EUR-A) >> " + registration(15, 47, 0.2, 0.26) + " >>",
        "<< /Projection << /ProjectionType (UT) /Zone 32 /Hemisphere (N) /Datum (WGE) /Units (M) >> " +
            registration(500000, 5300000, 20000, 26000) + " >>",
        // State plane in feet with a grid for display.
        "<< /Projection << /ProjectionType (SPCS) /Zone 405 /Datum (NAR) /Units (USSF) >> " +
            registration(6500000, 1800000, 60000, 78000) +
            " /Display << /ProjectionType (MG) /Datum (WGE) >> /PXRW:Info << /PDU [(km)] >> >>",
        // Datum dictionaries that differ only in their shift.
        "<< /Projection << /ProjectionType (GEODETIC) /Datum " + sphere + " >> " +
            registration(2, 48, 0.2, 0.26) + " >>",
        "<< /Projection << /ProjectionType (GEODETIC) /Datum " + sphereOtherShift + " >> " +
            registration(2, 48, 0.2, 0.26) + " >>",
        // Two map frames on one page, of two systems.
        "[<< /Projection " + std::string(kUtm33) + " " + registration(500000, 5300000, 20000, 26000) + " >> " +
            "<< /Projection << /ProjectionType (TC) /Datum (NAS) /CentralMeridian (-100) /ScaleFactor 0.9996 "
            "/FalseEasting 500000 /OriginLatitude 0 >> " +
            registration(480000, 4400000, 20000, 26000) + " >>]",
        // Projections whose parameters differ in one value.
        "<< /Projection << /ProjectionType (LE) /Datum (WGE) /StandardParallelOne 40 /StandardParallelTwo 44 "
        "/OriginLatitude 38 /CentralMeridian -100 >> " +
            registration(0, 0, 20000, 26000) + " >>",
        "<< /Projection << /ProjectionType (LE) /Datum (WGE) /StandardParallelOne 41 /StandardParallelTwo 44 "
        "/OriginLatitude 38 /CentralMeridian -100 >> " +
            registration(0, 0, 20000, 26000) + " >>",
        // A matrix without registration, a local system, degrees, and a
        // datum nobody knows (no map frame).
        "<< /Projection " + std::string(kUtm33) + " /CTM [30 0 0 30 500000 5300000]" + neatline + " >>",
        "<< /Projection << /ProjectionType (None) /Units (FT) >> " + registration(0, 0, 612, 792) + " >>",
        "<< /Projection << /ProjectionType (GEOGRAPHIC) /Datum (WGE) /Units (M) >> " +
            registration(10, 50, 1, 1) + " >>",
        "<< /Projection << /ProjectionType (TC) /Datum (QQQ) >> " + registration(0, 0, 1, 1) + " >>",
        // The first sheet again, after all the others.
        "<< /Projection " + std::string(kUtm33) + " " + registration(500000, 5300000, 20000, 26000) +
            " /Description (Sheet one) >>",
    };
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// --- ISO documents ------------------------------------------------------------------

std::string sheet(const char* srs, double x1, double y1, double x2, double y2, double geoX, double geoY,
                  double width, double height) {
    auto control = [&](double x, double y, double gx, double gy) {
        return "<ControlPoint x=\"" + number(x) + "\" y=\"" + number(y) + "\" GeoX=\"" + number(gx) +
               "\" GeoY=\"" + number(gy) + "\"/>";
    };
    return "<Georeferencing><SRS>" + std::string(srs) + "</SRS><BoundingBox x1=\"" + number(x1) + "\" y1=\"" +
           number(y1) + "\" x2=\"" + number(x2) + "\" y2=\"" + number(y2) + "\"/>" +
           control(x1, y1, geoX, geoY) + control(x2, y1, geoX + width, geoY) +
           control(x1, y2, geoX, geoY + height) + control(x2, y2, geoX + width, geoY + height) +
           "</Georeferencing>";
}

std::string page(const std::string& georeferencings) {
    return "<Page><DPI>72</DPI><Width>400</Width><Height>300</Height>" + georeferencings + "<Content/></Page>";
}

std::string manyIsoPages() {
    std::string xml = "<PDFComposition>";
    // Sheets of one system over different extents.
    for (int i = 0; i < 3; ++i)
        xml += page(sheet("EPSG:32633", 0, 0, 400, 300, 500000 + 20000 * i, 5300000, 20000, 15000));
    xml += page(sheet("EPSG:4326", 0, 0, 400, 300, 15.25, 45.5, 1.5, 1.0));
    xml += page(sheet("EPSG:27700", 0, 0, 400, 300, 400000, 300000, 20000, 15000));
    xml += page(sheet("EPSG:2229", 0, 0, 400, 300, 6500000, 1800000, 60000, 45000));
    // One text whose area of use decides the datum shift: Austria, then
    // the Slovenian part of its system's areas.
    xml += page(sheet("EPSG:4312", 0, 0, 400, 300, 16.0, 48.0, 0.5, 0.3));
    xml += page(sheet("EPSG:4312", 0, 0, 400, 300, 14.3, 46.0, 0.5, 0.3));
    xml += page(sheet("EPSG:31256", 0, 0, 400, 300, 0, 340000, 20000, 15000));
    // Two map frames on one page, then the first sheet again.
    xml += page(sheet("EPSG:32633", 0, 0, 200, 300, 500000, 5300000, 10000, 15000) +
                sheet("EPSG:4326", 200, 0, 400, 300, 15.25, 45.5, 1.5, 1.0));
    xml += page(sheet("EPSG:32633", 0, 0, 400, 300, 500000, 5300000, 20000, 15000));
    return xml + "</PDFComposition>";
}

// --- What each frame's system is, as the tools take it ---------------------------------

// The system a map frame's document states, as GDAL takes it: the ISO
// pages' own SRS texts, and the HYX projection dictionaries written as the
// EPSG codes or PROJ strings they stand for (zone 33 north on WGS 84 is
// EPSG:32633; "EUR" the international ellipsoid, "NAS" Clarke 1866; a
// datum dictionary's own ellipsoid and shift). `geographic` is the system
// the frame's point is taken into: WGS 84 where the document states the
// shift or the system is on WGS 84, else the system's own geographic part
// (the shift a datum code stands for is our datum table's, which no tool
// holds); null `system` for a local system, which converts nothing.
struct FrameOracle {
    const char* system;
    const char* geographic;
};

const char* const kWgs84 = "EPSG:4326";
const char* const kIntl = "+proj=longlat +ellps=intl";

const std::vector<FrameOracle> kHyxOneOracles = {{"EPSG:32633", kWgs84}};

const std::vector<FrameOracle> kHyxManyOracles = {
    {"EPSG:32633", kWgs84},
    {"EPSG:32633", kWgs84},
    {"EPSG:32633", kWgs84},
    {"EPSG:32633", kWgs84},
    {"+proj=utm +zone=33 +ellps=intl", kIntl},
    {kIntl, kIntl},
    {kIntl, kIntl},
    {"EPSG:32632", kWgs84},
    {"EPSG:2229", "EPSG:4269"},
    {"+proj=longlat +a=6378206.4 +b=6356583.8 +towgs84=-8,160,176", kWgs84},
    {"+proj=longlat +a=6378206.4 +b=6356583.8 +towgs84=-9,151,185", kWgs84},
    {"EPSG:32633", kWgs84},
    {"+proj=tmerc +lat_0=0 +lon_0=-100 +k=0.9996 +x_0=500000 +y_0=0 +ellps=clrk66", "+proj=longlat +ellps=clrk66"},
    {"+proj=lcc +lat_1=40 +lat_2=44 +lat_0=38 +lon_0=-100 +datum=WGS84", kWgs84},
    {"+proj=lcc +lat_1=41 +lat_2=44 +lat_0=38 +lon_0=-100 +datum=WGS84", kWgs84},
    {"EPSG:32633", kWgs84},
    {nullptr, nullptr},
    {kWgs84, kWgs84},
    {"EPSG:32633", kWgs84},
};

const std::vector<FrameOracle> kIsoOneOracles = {{"EPSG:32633", kWgs84}};

// The ISO reader chooses the British grid's shift by the sheet's area, as
// PROJ does not; the page of two frames lists its geographic one first.
const std::vector<FrameOracle> kIsoManyOracles = {
    {"EPSG:32633", kWgs84}, {"EPSG:32633", kWgs84},      {"EPSG:32633", kWgs84}, {kWgs84, kWgs84},
    {"EPSG:27700", "EPSG:4277"}, {"EPSG:2229", "EPSG:4269"}, {"EPSG:4312", kWgs84},  {"EPSG:4312", kWgs84},
    {"EPSG:31256", kWgs84}, {kWgs84, kWgs84},            {"EPSG:32633", kWgs84}, {"EPSG:32633", kWgs84},
};

// --- The comparison -----------------------------------------------------------------

constexpr int kHyxOnly = vantorel::acrokit::kHyxKind;
constexpr int kIsoOnly = vantorel::acrokit::kIsoKind;

// A document the readings are taken from: its heading in the kept text,
// its file and the encodings read.
struct ReadingDocument {
    std::string heading, path;
    int mask;
    // One per map frame, page by page.
    const std::vector<FrameOracle>* oracles;
};

std::vector<ReadingDocument> writeReadingDocuments(const TempFolder& folder) {
    std::vector<ReadingDocument> documents;
    // HYX, one page.
    const std::string one = writeHyxPages(
        folder, "hyx-one.pdf",
        {"<< /Projection " + std::string(kUtm33) + " " + registration(500000, 5300000, 20000, 26000) + " >>"}, {});
    documents.push_back({"# hyx one page\n", one, kHyxOnly, &kHyxOneOracles});
    // HYX, many pages; the shared projection is the first object after them.
    std::vector<std::string> dicts = manyHyxPages();
    const std::string shared = std::to_string(3 + dicts.size()) + " 0 R";
    for (std::string& dict : dicts)
        dict = replaceAll(dict, "SHARED", shared);
    const std::string many = writeHyxPages(folder, "hyx-many.pdf", dicts, {kUtm33});
    documents.push_back({"# hyx many pages\n", many, kHyxOnly, &kHyxManyOracles});
    // ISO, one page and many, written by GDAL.
    const std::string isoOne = folder.pathOf("iso-one.pdf");
    const CommandResult madeOne = vantorel::testing::makeGeoPdf(
        isoOne, "-outsize 100 80 -bands 1 -a_srs EPSG:32633 -a_ullr 500000 5300800 501000 5300000", "-co DPI=72");
    EXPECT_TRUE(madeOne.ok()) << madeOne.output;
    documents.push_back({"# iso one page\n", isoOne, kIsoOnly, &kIsoOneOracles});
    const std::string isoMany = folder.pathOf("iso-many.pdf");
    const CommandResult madeMany = vantorel::testing::makeComposedGeoPdf(isoMany, manyIsoPages());
    EXPECT_TRUE(madeMany.ok()) << madeMany.output;
    documents.push_back({"# iso many pages\n", isoMany, kIsoOnly, &kIsoManyOracles});
    return documents;
}

std::string allReadings(const TempFolder& folder) {
    std::string text;
    for (const ReadingDocument& document : writeReadingDocuments(folder))
        text += document.heading + documentReading(document.path, document.mask);
    return text;
}

void expectReadingTools() {
    for (const char* tool : {"gdal_create", "gdal_translate", "ogr2ogr"})
        ASSERT_TRUE(vantorel::testing::toolAvailable(tool)) << vantorel::testing::missingTool(tool);
}

} // namespace

// Every map frame's matrix takes its page registration points to its world
// ones, and two of the neatline's vertices reach WGS 84 (or the system's
// own geographic part) where GDAL takes their world points from the system
// the document states, not from our reading of it.
TEST(MapframeReadings, WorldPointsAgreeWithTheRegistrationAndProj) {
    expectReadingTools();
    if (HasFatalFailure())
        return;
    TempFolder folder("mapframe-readings-proj");
    std::vector<vantorel::testing::TransformJob> jobs;
    std::vector<std::pair<std::string, yanal::Point>> ours;
    for (const ReadingDocument& document : writeReadingDocuments(folder)) {
        PdflGeoDocOpts opts;
        opts.path = vantorel::toolkit::String(document.path);
        opts.encodingsMask = document.mask;
        PdflGeoDoc read(opts);
        size_t frames = 0;
        for (uint32_t p = 0; p < read.pageCount(); ++p) {
            vantorel::geokit::GeoPage* page = read.page(p);
            for (uint32_t f = 0; f < page->mapframeCount(); ++f, ++frames) {
                const Mapframe& frame = page->mapframe(f);
                const std::string where = document.heading + "page " + std::to_string(p) + " frame " +
                                          std::to_string(f);
                const yanal::Polygon& pagePoints = frame.pagePoints();
                const yanal::Polygon& worldPoints = frame.worldPoints();
                ASSERT_EQ(pagePoints.count(), worldPoints.count()) << where;
                for (size_t i = 0; i < pagePoints.count(); ++i) {
                    const yanal::Point world = frame.pageToMapframe(pagePoints[i].x, pagePoints[i].y, 0);
                    EXPECT_NEAR(world.x, worldPoints[i].x, 1e-6 * (1 + std::fabs(worldPoints[i].x))) << where;
                    EXPECT_NEAR(world.y, worldPoints[i].y, 1e-6 * (1 + std::fabs(worldPoints[i].y))) << where;
                }
                ASSERT_LT(frames, document.oracles->size()) << where;
                const FrameOracle& oracle = (*document.oracles)[frames];
                // A local system's points pass unconverted: nothing to ask.
                const CoordSys& system = frame.coordSys();
                EXPECT_EQ(oracle.system == nullptr, system.isLocal()) << where;
                if (!oracle.system || system.error())
                    continue;
                const CoordSys target = oracle.geographic == kWgs84 ? CoordSys::wgs84() : system.geographic();
                // The neatline's first vertex and the one halfway round: a
                // single point could be the projection's origin, which a
                // wrong parameter may leave in place.
                const yanal::Polygon& neatline = frame.neatline();
                for (const yanal::Point& corner : {neatline[0], neatline[neatline.count() / 2]}) {
                    yanal::Point onEarth;
                    ASSERT_TRUE(frame.pageToWorld(target, onEarth, corner.x, corner.y, 0)) << where;
                    const yanal::Point world = frame.pageToMapframe(corner.x, corner.y, 0);
                    jobs.push_back({oracle.system, oracle.geographic, {{world.x, world.y, 0}},
                                    vantorel::testing::TransformJob::Tool::gdal});
                    ours.emplace_back(where + " from " + oracle.system, onEarth);
                }
            }
        }
        EXPECT_EQ(frames, document.oracles->size()) << document.heading;
    }
    ASSERT_FALSE(jobs.empty());
    const std::vector<vantorel::testing::OraclePoints> answers = vantorel::testing::transformEach(jobs);
    for (size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(ours[i].first);
        ASSERT_TRUE(answers[i].ok()) << answers[i].failure;
        ASSERT_TRUE(answers[i].points[0].ok);
        // About a millimetre, in degrees.
        EXPECT_NEAR(ours[i].second.x, answers[i].points[0].x, 1e-8);
        EXPECT_NEAR(ours[i].second.y, answers[i].points[0].y, 1e-8);
    }
}

TEST(MapframeReadings, EveryPageReadsAsKept) {
    expectReadingTools();
    if (HasFatalFailure())
        return;
    TempFolder folder("mapframe-readings");
    // Twice in one process: the second reading meets whatever the first
    // left remembered.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(vantorel::testing::keptTextDifference(allReadings(folder),
                                                        VANTOREL_TEST_DATA_DIR "/mapframe-readings.txt",
                                                        vantorel::testing::temporaryBase() +
                                                            "/mapframe-readings.actual.txt"),
                  "");
    }
}


