#include "geokit/Mapframe.h"

#include "geokit/CtEngine.h"
#include "geokit/GeoPage.h"
#include "geokit/tests/GeoDocDoubles.h"
#include "geokit/tests/PageRectangleFrame.h"
#include "geokit/tests/PointOracles.h"
#include "toolkit/logging/Logger.h"
#include "toolkit/tests/LogCapture.h"
#include "testsupport/Command.h"
#include "testsupport/GdalFixtures.h"
#include "testsupport/PointOracle.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using vantorel::geokit::CoordSys;
using vantorel::geokit::CtEnginePool;
using vantorel::geokit::Mapframe;
using vantorel::geokit::MapframeType;
using vantorel::toolkit::String;
using vantorel::testing::cs2cs;
using vantorel::testing::metresApart;
using vantorel::testing::numbersOf;
using vantorel::testing::pointLines;
using yanal::Point;

namespace {

const char* const kMapframeWgs84Proj = "+proj=longlat +datum=WGS84";

yanal::Polygon polygonOf(std::initializer_list<Point> points) {
    yanal::Polygon polygon;
    for (const Point& p : points)
        polygon.add(p);
    return polygon;
}

} // namespace

// ---------------------------------------------------------------------------
// A map frame registered like a real UTM map: a PDF written by GDAL's PDF
// driver with the ISO 32000 encoding at 72 dpi, so that one pixel is one page
// point; its geotransform gives the world position of each page point.

class UtmMapframe : public ::testing::Test {
protected:
    static constexpr double kWidth = 200, kHeight = 150;

    static void SetUpTestSuite() {
        for (const std::string& program : std::vector<std::string>{"gdal_create", "gdal_translate", "gdalinfo", "gdalsrsinfo",
                                                                  "gdaltransform", "cs2cs", vantorel::testing::systemPython()}) {
            if (!vantorel::testing::toolAvailable(program)) {
                unready_ = new std::string(vantorel::testing::missingTool(program));
                return;
            }
        }
        using vantorel::testing::runCommand;
        using vantorel::testing::shellQuoted;
        folder_ = new vantorel::testing::TempFolder("mapframe-test");
        pdf_ = new std::string(folder_->pathOf("map.pdf"));
        const vantorel::testing::CommandResult made = vantorel::testing::makeGeoPdf(
            *pdf_, "-outsize 200 150 -bands 1 -burn 90 -a_srs EPSG:32633 -a_ullr 500010 5300020 506010 5295520",
            "-co DPI=72");
        if (!made.ok()) {
            unready_ = new std::string("gdal_create or gdal_translate could not make the test map: " + made.output);
            return;
        }
        // The geotransform, as GDAL reads it back from the PDF's encoding.
        const vantorel::testing::CommandResult json = runCommand(
            "gdalinfo -json " + shellQuoted(*pdf_) +
            " | " + vantorel::testing::systemPython() + " -c \"import json,sys; print(*json.load(sys.stdin)['geoTransform'])\"");
        const std::vector<double> gt = numbersOf(json.output);
        const vantorel::testing::CommandResult srs = runCommand("gdalsrsinfo --single-line -o wkt1 " + shellQuoted(*pdf_));
        wkt_ = new std::string(srs.output);
        if (!json.ok() || !srs.ok() || gt.size() != 6) {
            unready_ = new std::string("GDAL could not read the test map's geotransform and system back");
            return;
        }
        for (int i = 0; i < 6; ++i)
            geotransform_[i] = gt[i];
        ready_ = true;
    }

    static void TearDownTestSuite() {
        delete folder_;
        delete pdf_;
        delete wkt_;
        delete unready_;
        // Ready for the next repetition of the suite.
        folder_ = nullptr;
        pdf_ = wkt_ = unready_ = nullptr;
        ready_ = false;
    }

    void SetUp() override {
        ASSERT_TRUE(ready_) << (unready_ ? *unready_ : std::string("the test map was not made"));
        frame_ = std::make_unique<Mapframe>(nullptr);
        frame_->setCoordSys(wkt_->c_str());
        ASSERT_EQ(frame_->errorText(), nullptr) << frame_->errorText() << "\n" << *wkt_;
        // Registration points at the corners of the map, page y upwards.
        vantorel::testing::registerPageRectangle(*frame_, kWidth, kHeight, worldOfPage);
    }

    // Pixel column px, row kHeight - py, through the geotransform.
    static Point worldOfPage(const Point& p) {
        const double column = p.x, row = kHeight - p.y;
        return Point(geotransform_[0] + column * geotransform_[1] + row * geotransform_[2],
                     geotransform_[3] + column * geotransform_[4] + row * geotransform_[5]);
    }

    // gdaltransform's WGS 84 positions of page points, asked of the PDF in
    // pixel and line coordinates.
    static std::vector<Point> gdaltransform(const std::vector<Point>& pagePoints) {
        std::vector<Point> pixels;
        for (const Point& p : pagePoints)
            pixels.emplace_back(p.x, kHeight - p.y);
        using vantorel::testing::shellQuoted;
        const std::string output =
            vantorel::testing::runCommand("gdaltransform -output_xy -t_srs " + shellQuoted(kMapframeWgs84Proj) + " " +
                                              shellQuoted(*pdf_),
                                          pointLines(pixels))
                .output;
        return vantorel::testing::pointsOf(output, 2);
    }

    static inline vantorel::testing::TempFolder* folder_ = nullptr;
    static inline std::string* pdf_ = nullptr;
    static inline std::string* wkt_ = nullptr;
    static inline double geotransform_[6] = {};
    static inline bool ready_ = false;
    // Why the test map could not be made.
    static inline std::string* unready_ = nullptr;
    std::unique_ptr<Mapframe> frame_;
};

TEST_F(UtmMapframe, PageToWorldToWgs84AndBackAgreeWithGdalAndProj) {
    const std::vector<Point> pagePoints = {{0, 0}, {kWidth, kHeight}, {37.25, 101.5}, {199.9, 0.1}, {100, 75}};
    const std::vector<Point> expected = gdaltransform(pagePoints);
    ASSERT_EQ(expected.size(), pagePoints.size());

    std::vector<Point> worldPoints;
    for (size_t i = 0; i < pagePoints.size(); ++i) {
        const Point& p = pagePoints[i];
        const Point world = frame_->pageToMapframe(p.x, p.y, HUGE_VAL);
        const Point pinned = worldOfPage(p);
        EXPECT_NEAR(world.x, pinned.x, 1e-3) << i;
        EXPECT_NEAR(world.y, pinned.y, 1e-3) << i;
        worldPoints.push_back(world);

        Point geographic;
        ASSERT_TRUE(frame_->pageToWorld(CoordSys::wgs84(), geographic, p.x, p.y, HUGE_VAL)) << i;
        EXPECT_LT(metresApart(geographic, expected[i]), 1e-3) << i;

        // Back from WGS 84 onto the page: the same page point to well under
        // a millimetre of ground (a page point is 30 m here).
        Point back;
        ASSERT_TRUE(frame_->worldToPage(CoordSys::wgs84(), back, geographic.x, geographic.y, HUGE_VAL)) << i;
        EXPECT_NEAR(back.x, p.x, 1e-3 / 30) << i;
        EXPECT_NEAR(back.y, p.y, 1e-3 / 30) << i;
    }

    // World to geographic and back, against cs2cs.
    const std::vector<Point> projGeographic = cs2cs("EPSG:32633", kMapframeWgs84Proj, worldPoints);
    ASSERT_EQ(projGeographic.size(), worldPoints.size());
    std::vector<Point> ours = worldPoints;
    ASSERT_TRUE(frame_->worldToGeographic(ours.data(), int(ours.size())));
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_LT(metresApart(ours[i], projGeographic[i]), 1e-3) << i;
    ASSERT_TRUE(frame_->geographicToWorldList(ours));
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_LT(std::hypot(ours[i].x - worldPoints[i].x, ours[i].y - worldPoints[i].y), 1e-3) << i;
}

TEST_F(UtmMapframe, ArraysAndFailedPoints) {
    // One point the transformation cannot take (latitude 100) among good ones.
    std::vector<Point> points = {{15.02, 47.84}, {15.0, 100.0}, {15.05, 47.83}};
    std::vector<Point> singles = points;
    EXPECT_EQ(frame_->worldToPageArray(CoordSys::wgs84(), points.data(), 3), 2);
    Point untouched(-1, -2, 3);
    EXPECT_FALSE(frame_->worldToPage(CoordSys::wgs84(), untouched, 15.0, 100.0, HUGE_VAL));
    EXPECT_EQ(untouched.x, -1);
    EXPECT_EQ(untouched.y, -2);
    EXPECT_FALSE(points[1].hasFiniteXY());
    for (int i : {0, 2}) {
        ASSERT_TRUE(frame_->worldToPageInPlace(CoordSys::wgs84(), singles[i]));
        EXPECT_NEAR(points[i].x, singles[i].x, 1e-9);
        EXPECT_NEAR(points[i].y, singles[i].y, 1e-9);
    }

    // A page point whose world position the target cannot hold: out is
    // still written.
    Mapframe geographicFrame(nullptr);
    Point out(1, 2, 3);
    EXPECT_FALSE(geographicFrame.pageToWorld(CoordSys("EPSG:32633"), out, 15.0, 100.0, HUGE_VAL));
    EXPECT_FALSE(out.hasFiniteXY());
    Point inPlace(15.0, 100.0);
    EXPECT_EQ(geographicFrame.pageToWorldPoint(CoordSys("EPSG:32633"), inPlace), 0);
}

TEST_F(UtmMapframe, PoolServesSeveralThreads) {
    // More system pairs (both directions of each target) than the pool holds,
    // so that engines are pushed out and made again while other threads
    // convert.
    const CoordSys targets[] = {CoordSys::wgs84(),      CoordSys("EPSG:3857"),  CoordSys("EPSG:32632"),
                                CoordSys("EPSG:4258"),  CoordSys("EPSG:25832"), CoordSys("EPSG:25833"),
                                CoordSys("EPSG:3035"),  CoordSys("EPSG:3034"),  CoordSys("EPSG:31287"),
                                CoordSys("EPSG:32634")};
    const size_t targetCount = std::size(targets);
    // What one thread alone gets, there and back (a datum shift need not be
    // exactly reversible).
    std::vector<Point> expected, expectedBack;
    for (const CoordSys& target : targets) {
        Point p, back;
        ASSERT_TRUE(frame_->pageToWorld(target, p, 50, 60, HUGE_VAL));
        ASSERT_TRUE(frame_->worldToPage(target, back, p.x, p.y, HUGE_VAL));
        EXPECT_LT(std::hypot(back.x - 50, back.y - 60), 1e-4);
        expected.push_back(p);
        expectedBack.push_back(back);
    }
    std::vector<int> mismatches(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 30; ++i) {
                const size_t which = size_t(t * 3 + i) % targetCount;
                Point p;
                if (!frame_->pageToWorld(targets[which], p, 50, 60, HUGE_VAL) || p.x != expected[which].x ||
                    p.y != expected[which].y)
                    ++mismatches[t];
                Point page;
                if (!frame_->worldToPage(targets[which], page, p.x, p.y, HUGE_VAL) ||
                    page.x != expectedBack[which].x || page.y != expectedBack[which].y)
                    ++mismatches[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
    EXPECT_EQ(frame_->pool().availableUnits(), CtEnginePool::capacity);
    EXPECT_LE(frame_->pool().count(), CtEnginePool::capacity);
}

TEST_F(UtmMapframe, SelectPointsInRegionAroundAnOffsetNeatline) {
    // A neatline far from the page origin: x 120..180, y 90..140.
    frame_->setNeatline(polygonOf({{120, 90}, {120, 140}, {180, 140}, {180, 90}}));
    auto worldOf = [&](double x, double y) { return frame_->pageToMapframe(x, y, HUGE_VAL); };
    // Inside; just left of the neatline (pulled right by 0.6); just below and
    // right (pulled up by 0.5 and left by 0.6); inside; far outside (stops
    // the run); inside again but never reached.
    const yanal::Polygon world = polygonOf({worldOf(150, 100), worldOf(119.7, 130), worldOf(180.3, 89.8),
                                            worldOf(130, 135), worldOf(10, 10), worldOf(150, 120)});
    String error;
    const yanal::Polygon selected = frame_->selectPointsInRegion(wkt_->c_str(), world, error, 0);
    EXPECT_TRUE(error.isEmpty());
    ASSERT_EQ(selected.count(), 4u);
    EXPECT_NEAR(selected[0].x, 150, 1e-6);
    EXPECT_NEAR(selected[1].x, 119.7 + 0.6, 1e-6);
    EXPECT_NEAR(selected[1].y, 130 - 0.5, 1e-6);
    EXPECT_NEAR(selected[2].x, 180.3 - 0.6, 1e-6);
    EXPECT_NEAR(selected[2].y, 89.8 + 0.5, 1e-6);
    EXPECT_NEAR(selected[3].y, 135, 1e-6);
    EXPECT_NEAR(selected.left(), 120.3, 1e-6);

    // Mode 2: the square of +-14400 holds every point of the map.
    EXPECT_EQ(frame_->selectPointsInRegion("EPSG:32633", world, error, 2).count(), 6u);

    const yanal::Polygon none = frame_->selectPointsInRegion("no such system", world, error, 0);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_STREQ(error.c_str(), "There is an invalid spatial reference.");
}

TEST_F(UtmMapframe, GridReferencesLocateOnThePage) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("GeoConvert")) << vantorel::testing::missingTool("GeoConvert");
    const Point page(123.4, 56.7);
    Point geographic;
    ASSERT_TRUE(frame_->pageToWorld(CoordSys::wgs84(), geographic, page.x, page.y, HUGE_VAL));
    std::ostringstream latLon;
    latLon.imbue(std::locale::classic());
    latLon.precision(15);
    latLon << geographic.y << ' ' << geographic.x;
    const vantorel::testing::CommandResult geoConvert =
        vantorel::testing::runCommand("GeoConvert -m -p 0", latLon.str() + "\n");
    ASSERT_TRUE(geoConvert.ok());
    std::string mgrs = geoConvert.output;
    mgrs.erase(mgrs.find_last_not_of("\n") + 1);
    // "33TWN0300097749" spaced as a user types it.
    const std::string spaced = mgrs.substr(0, 3) + " " + mgrs.substr(3, 2) + " " + mgrs.substr(5, 5) + " " +
                               mgrs.substr(10);

    // The reference names the 1 m square's south-west corner: within 1.5 m
    // of the point, 30 m to a page point.
    const std::string displays[] = {"MGRS:EPSG:4326", "USNG:EPSG:4326", "MGRS:" + *wkt_};
    for (const std::string& display : displays) {
        for (const std::string& reference : {mgrs, spaced}) {
            Point located(-1, -1);
            ASSERT_TRUE(frame_->gridTextToPage(display.c_str(), 12.5, reference.c_str(), located)) << display;
            EXPECT_NEAR(located.x, page.x, 1.5 / 30) << display << ' ' << reference;
            EXPECT_NEAR(located.y, page.y, 1.5 / 30) << display << ' ' << reference;
        }
    }

    // No reference grid, a local system, a text that is no reference.
    const std::pair<std::string, std::string> refused[] = {
        {"EPSG:4326", mgrs},
        {"mgrs:EPSG:4326", mgrs},
        {"Dynamic Zone UTM:EPSG:4326", mgrs},
        {"MGRS:LOCAL_CS[\"Plant\",LOCAL_DATUM[\"Site\",0],UNIT[\"metre\",1]]", mgrs},
        {"MGRS:no such system", mgrs},
        {"MGRS:EPSG:4326", "not a reference"},
        {"BNG:EPSG:4326", mgrs},
    };
    for (const auto& [display, reference] : refused) {
        Point untouched(-1, -2);
        EXPECT_FALSE(frame_->gridTextToPage(display.c_str(), HUGE_VAL, reference.c_str(), untouched)) << display;
        EXPECT_EQ(untouched.x, -1) << display;
    }
}

TEST_F(UtmMapframe, TrackingUsesTheTrackedCopy) {
    vantorel::geokit::setTrackedMapframe(nullptr);
    EXPECT_FALSE(std::isfinite(Mapframe::trackWorldToPage(500010, 5300020, HUGE_VAL).x));
    vantorel::geokit::setTrackedMapframe(std::shared_ptr<const Mapframe>(frame_->clone()));
    const Point page = Mapframe::trackWorldToPage(500010 + 30 * 20, 5300020 - 30 * 50, HUGE_VAL);
    EXPECT_NEAR(page.x, 20, 1e-9);
    EXPECT_NEAR(page.y, kHeight - 50, 1e-9);
    vantorel::geokit::setTrackedMapframe(nullptr);
}

// ---------------------------------------------------------------------------
// Map frames in systems of their own.

TEST(Mapframe, LocalSystemYieldsItsOwnCoordinates) {
    Mapframe frame(nullptr);
    frame.setCoordSys("LOCAL_CS[\"Plant grid\",LOCAL_DATUM[\"Site\",0],UNIT[\"metre\",1],AXIS[\"X\",EAST],"
                      "AXIS[\"Y\",NORTH]]");
    ASSERT_EQ(frame.errorText(), nullptr);
    yanal::Transform pageToWorld;
    pageToWorld.a = 2;
    pageToWorld.d = 2;
    pageToWorld.e = 1000;
    pageToWorld.f = 500;
    frame.setPageToWorld(pageToWorld);
    for (const CoordSys& target : {CoordSys::wgs84(), CoordSys("EPSG:32633"), frame.coordSys()}) {
        Point world;
        frame.pageToWorld(target, world, 10, 20, HUGE_VAL);
        EXPECT_EQ(world.x, 1020);
        EXPECT_EQ(world.y, 540);
    }
    Point points[] = {{1020, 540}};
    EXPECT_FALSE(frame.worldToGeographic(points, 1));
    EXPECT_FALSE(frame.geographicToWorld(points, 1));
    double x = 3, y = 4;
    frame.toMeters(x, y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(frame.resolveCoordSysText("LOCAL_CS[\"A\",LOCAL_DATUM[\"B\",0],UNIT[\"metre\",1]]"),
              String("LOCAL_CS[\"A\",LOCAL_DATUM[\"B\",0],UNIT[\"metre\",1]]"));

    frame.setWorldIsGeographic(true);
    EXPECT_TRUE(frame.worldToGeographic(points, 1));
}

TEST(Mapframe, FeetConvertToMetres) {
    Mapframe frame(nullptr);
    frame.setCoordSys("EPSG:2229"); // a US survey foot state plane zone
    ASSERT_EQ(frame.errorText(), nullptr);
    double x = 1000, y = -3;
    frame.toMeters(x, y);
    EXPECT_NEAR(x, 1000 * 1200.0 / 3937.0, 1e-9);
    EXPECT_NEAR(y, -3 * 1200.0 / 3937.0, 1e-9);
}

TEST(Mapframe, NewCopiedAndNullMapframes) {
    Mapframe frame(nullptr);
    EXPECT_TRUE(frame.coordSys().isSame(CoordSys::wgs84()));
    EXPECT_EQ(frame.pageNumber(), 0); // no page, no page number
    EXPECT_EQ(frame.exportValue1(), -1);
    EXPECT_EQ(frame.exportValue5(), -1);
    EXPECT_FALSE(frame.modified());
    EXPECT_EQ(frame.worldUnit(), vantorel::toolkit::Unit::none());
    EXPECT_FALSE(frame.georegister("EPSG:4326", vantorel::geokit::MapframeRegistration(), false));

    frame.setOutline(polygonOf({{0, 0}, {1, 0}, {1, 1}}));
    frame.setCacheText("cached");
    frame.setErrorText("broken");
    frame.setDisplayCoordSys("EPSG:4258");
    std::unique_ptr<Mapframe> copy(frame.clone());
    EXPECT_EQ(copy->uuid(), frame.uuid());
    EXPECT_NE(&copy->pool(), &frame.pool());
    EXPECT_TRUE(copy->outline().isEmpty());
    EXPECT_TRUE(copy->cacheText().isEmpty());
    EXPECT_STREQ(copy->errorText(), "broken");
    EXPECT_NE(copy->errorText(), frame.errorText());
    ASSERT_NE(copy->displayCoordSys(), nullptr);
    EXPECT_NE(copy->displayCoordSys(), frame.displayCoordSys());
    EXPECT_TRUE(copy->modified());
    EXPECT_NE(Mapframe(nullptr).uuid(), frame.uuid());

    ::testing::internal::CaptureStdout();
    EXPECT_THROW(frame.page(), vantorel::geokit::exception::InvalidPageException);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "geokit::Mapframe::page(): invalid page exception\n");

    Mapframe& null = Mapframe::nullMapframe();
    EXPECT_STREQ(null.errorText(), "This is a NULL Mapframe");
    EXPECT_FALSE(null.isValid());
    null.setErrorText(nullptr);
    EXPECT_EQ(&Mapframe::nullMapframe(), &null);
    EXPECT_STREQ(Mapframe::nullMapframe().errorText(), "This is a NULL Mapframe");
    ::testing::internal::CaptureStdout();
    try {
        null.page();
        ADD_FAILURE() << "page() of the NULL map frame returned";
    } catch (const vantorel::geokit::exception::InvalidPageException& e) {
        EXPECT_EQ(e.code(), -1);
        EXPECT_STREQ(e.what(), "The document page is invalid");
    }
    ::testing::internal::GetCapturedStdout();
}

TEST(Mapframe, Setters) {
    Mapframe frame(nullptr);
    frame.setNeatline(polygonOf({{10, 20}, {10, 80}, {60, 80}, {60, 20}}));
    EXPECT_TRUE(frame.modified());
    const double* bounds = frame.neatlineBounds();
    EXPECT_EQ(bounds[0], 10);
    EXPECT_EQ(bounds[1], 80);
    EXPECT_EQ(bounds[2], 60);
    EXPECT_EQ(bounds[3], 20);
    EXPECT_EQ(frame.neatlineUpperLeft().x, 10);
    EXPECT_EQ(frame.neatlineUpperLeft().y, 20);
    EXPECT_EQ(frame.neatlineLowerRight().x, 60);
    EXPECT_EQ(frame.neatlineLowerRight().y, 80);
    EXPECT_FALSE(std::isfinite(frame.neatlineLowerRight().z));

    // A system that does not parse makes the frame invalid; a valid one
    // afterwards leaves that error in place.
    Mapframe other(nullptr);
    other.setCoordSys("no such system");
    ASSERT_NE(other.errorText(), nullptr);
    other.setCoordSys("EPSG:32633");
    EXPECT_NE(other.errorText(), nullptr);
    EXPECT_TRUE(other.coordSys().isProjected());
    EXPECT_FALSE(other.modified());
    other.setAuxiliaryText("first");
    other.setAuxiliaryText2("second");
    EXPECT_EQ(other.exportText1(), String("first"));
    EXPECT_EQ(other.exportText2(), String("second"));
    EXPECT_FALSE(other.modified());
}

TEST(Mapframe, DisplaySystemAndGridPrefixes) {
    Mapframe frame(nullptr);
    frame.setDisplayCoordSys("");
    EXPECT_EQ(frame.displayCoordSys(), nullptr);
    EXPECT_FALSE(frame.modified());
    EXPECT_TRUE(frame.displayCoordSysText().isEmpty());

    struct Case {
        const char* text;
        const char* gridName;
    };
    const Case cases[] = {
        {"BNG:EPSG:4277", "BNG"},       {"MGRS:EPSG:4326", "MGRS"},         {"USNG:EPSG:4269", "USNG"},
        {"GEOREF:EPSG:4326", "GEOREF"}, {"Dynamic Zone UTM:EPSG:4326", "Dynamic Zone UTM"}, {"EPSG:4326", ""},
    };
    for (const Case& c : cases) {
        frame.setDisplayCoordSys(c.text);
        EXPECT_EQ(frame.gridName(), String(c.gridName)) << c.text;
        ASSERT_NE(frame.displayCoordSys(), nullptr) << c.text;
        const String wkt = frame.displayCoordSys()->toWkt(false);
        EXPECT_EQ(frame.displayCoordSysText(), *c.gridName ? String(c.gridName) + ":" + wkt : wkt) << c.text;
        EXPECT_EQ(frame.errorText(), nullptr) << c.text;
    }
    EXPECT_TRUE(frame.modified());

    frame.setDisplayCoordSys("MGRS:not a system");
    EXPECT_NE(frame.errorText(), nullptr);
    frame.setDisplayCoordSys("");
    EXPECT_EQ(frame.displayCoordSys(), nullptr);
}

TEST(Mapframe, HyxProjectionCodes) {
    const std::pair<const char*, const char*> cases[] = {
        {"transverse_mercator", "TC"},
        {"TRANSVERSE_MERCATOR", "TC"},
        {"Lambert_Conformal_Conic_1SP", ""},
        {"Lambert_Conformal_Conic_2SP", "LE"},
        {"Hotine_Oblique_Mercator_Two_Point_Natural_Origin", "OC"},
        {"VanDerGrinten", "VA"},
        {"Mercator_1SP", ""},
        {"", ""},
    };
    for (const auto& [name, code] : cases) {
        EXPECT_EQ(Mapframe::hyxProjectionCode(name), String(code)) << name;
        EXPECT_EQ(Mapframe::hasHyxProjectionCode(name), *code != 0) << name;
    }

    Mapframe frame(nullptr);
    EXPECT_TRUE(frame.hasHyxProjection()); // geographic
    frame.setCoordSys("EPSG:32633");
    EXPECT_TRUE(frame.hasHyxProjection());
    frame.setCoordSys("EPSG:3035"); // Lambert azimuthal equal area
    EXPECT_FALSE(frame.hasHyxProjection());
    Mapframe broken(nullptr);
    broken.setCoordSys("no such system");
    EXPECT_FALSE(broken.hasHyxProjection());
}

namespace {

// A system on a datum the HYX encoding has no code for, with an optional
// TOWGS84 clause and a chosen linear unit.
std::string testProjected(const std::string& towgs84, const std::string& unit = "UNIT[\"metre\",1]") {
    return "PROJCS[\"Test grid\",GEOGCS[\"Test\",DATUM[\"Test_Datum\",SPHEROID[\"International 1924\",6378388,297]" +
           (towgs84.empty() ? std::string() : ",TOWGS84[" + towgs84 + "]") +
           "],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
           "PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\",9],PARAMETER[\"scale_factor\",0.9996],"
           "PARAMETER[\"false_easting\",500000],PARAMETER[\"false_northing\",0]," +
           unit + "]";
}

const std::string kMapframeWgs84Wkt = "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
                              "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]";

std::string testGeographic(const std::string& towgs84, const std::string& unit = "UNIT[\"degree\",0.0174532925199433]") {
    return "GEOGCS[\"Test\",DATUM[\"Test_Datum\",SPHEROID[\"International 1924\",6378388,297]" +
           (towgs84.empty() ? std::string() : ",TOWGS84[" + towgs84 + "]") + "],PRIMEM[\"Greenwich\",0]," + unit +
           "]";
}

} // namespace

TEST(Mapframe, CompatibilityOfSystemTexts) {
    const std::string allSeven = "1,2,3,0.1,0.2,0.3,1.5";
    const std::string oneRotationZero = "1,2,3,0.00000001,0.2,0.3,1.5";
    const std::string translations = "1,2,3,0,0,0,0";
    const struct {
        std::string text;
        int expected;
    } cases[] = {
        {"PDF", Mapframe::HyxAsIs},
        {"no such system", Mapframe::NotUsable},
        {"LOCAL_CS[\"Plant\",LOCAL_DATUM[\"Site\",0],UNIT[\"metre\",1]]", Mapframe::HyxAsIs},
        {"EPSG:4978", Mapframe::NotUsable},                   // geocentric
        // The colon of "ESRI::" is no grid prefix.
        {"ESRI::GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137,298.257223563]],"
         "PRIMEM[\"Greenwich\",0],UNIT[\"Degree\",0.0174532925199433]]",
         Mapframe::HyxAsIs},
        {"EPSG:3035", Mapframe::IsoOnly},                     // Lambert azimuthal: no HYX projection
        {"EPSG:4807", Mapframe::IsoOnly},                     // Paris meridian
        {testProjected(allSeven), Mapframe::IsoOnly},         // full seven-parameter shift
        {testProjected(oneRotationZero), Mapframe::HyxWithShift},
        {testProjected(translations), Mapframe::HyxWithShift},
        {testProjected(translations, "UNIT[\"US survey foot\",0.304800609601219]"), Mapframe::HyxWithShift},
        {testProjected(translations, "UNIT[\"kilometre\",1000]"), Mapframe::IsoOnly},
        {testProjected(""), Mapframe::IsoOnly},               // no WGS 84 shift
        {testGeographic(translations), Mapframe::HyxWithShift},
        {testGeographic(allSeven), Mapframe::IsoOnly},
        {testGeographic(""), Mapframe::IsoOnly},
        {testGeographic(translations, "UNIT[\"grad\",0.015707963267949]"), Mapframe::IsoOnly},
        // Grid prefixes: the unit does not matter, only a full shift does.
        {"MGRS:" + testGeographic(translations, "UNIT[\"grad\",0.015707963267949]"), Mapframe::HyxWithShift},
        {"BNG:" + testGeographic(""), Mapframe::HyxWithShift},
        {"USNG:" + testGeographic(allSeven), Mapframe::IsoOnly},
        {"Dynamic Zone UTM:" + testGeographic(translations), Mapframe::NotUsable},
        {"Other:" + testGeographic(translations), Mapframe::NotUsable},
        // Datums with a HYX code of their own.
        {"EPSG:4326", Mapframe::HyxAsIs},
        {"EPSG:32633", Mapframe::HyxAsIs},
        {"MGRS:" + kMapframeWgs84Wkt, Mapframe::HyxAsIs},
        {"GEOGCS[\"WGS 84 in grads\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
         "PRIMEM[\"Greenwich\",0],UNIT[\"grad\",0.015707963267949]]",
         Mapframe::IsoOnly},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Mapframe::getCompatibility(c.text.c_str()), c.expected) << c.text;
}

TEST(Mapframe, CompatibilityLogsItsReasonUnderItsOwnName) {
    using namespace vantorel::toolkit;
    // Lines of "kind|source|message".
    struct Format : LogFormatter {
        String format(const LogEntry& entry) override {
            return String(std::to_string(entry.kind).c_str()) + "|" + entry.function + "|" + entry.message;
        }
    };
    const std::string source = "|vantorel::geokit::Mapframe::getCompatibility|";
    const std::string error = std::to_string(kLogError) + source;
    const std::string info = std::to_string(kLogInfo) + source;
    const struct {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"no such system", {error + "Unable to construct a coordinate system from input string."}},
        {"EPSG:32633",
         {info + "HYX datum code found for input datum.", info + "Input coordinate system can be written as HYX."}},
        {"EPSG:3035", {error + "Projection Lambert_Azimuthal_Equal_Area: Not supported for HYX mapframes."}},
        {testProjected(""), {info + "The coordinate system has no WGS84 shift. This must be written as an ISO PDF."}},
        {testProjected("1,2,3,0,0,0,0", "UNIT[\"kilometre\",1000]"),
         {info + "An unsupported unit is being used in the input coordinate system.",
          info + "The unit used by the coordinate system is not supported by the HYX spec."}},
        {"EPSG:4807", // Paris meridian, in grads
         {info + "An unsupported unit is being used in the input coordinate system.",
          info + "A prime meridian other than Greenwich is being used. This must be written as an ISO PDF."}},
    };
    const int32_t savedLevel = Logger::root()->level();
    Logger::root()->setLevel(kLogEverything);
    {
        Registered<CollectingWriter> recorder(new CollectingWriter(kLogEverything, String(), new Format));
        for (const auto& c : cases) {
            const size_t before = recorder->lines().size();
            Mapframe::getCompatibility(c.text.c_str());
            // Other parts may log on the way; these are the decision's own lines.
            std::vector<std::string> own;
            const std::vector<std::string> lines = recorder->lines();
            for (size_t i = before; i < lines.size(); ++i) {
                if (lines[i].find(source) != std::string::npos)
                    own.push_back(lines[i]);
            }
            EXPECT_EQ(own, c.lines) << c.text;
        }
    }
    Logger::root()->setLevel(savedLevel);
}

TEST(MapframeDeathTest, MissingSupportFilesDecideEveryCompatibility) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A fresh process, since the support files are checked once per process.
    EXPECT_EXIT(
        {
            setenv("VANTOREL_COMMON_DIR", "/nonexistent-common-folder", 1);
            const bool all = Mapframe::getCompatibility("PDF") == Mapframe::SupportFilesMissing &&
                             Mapframe::getCompatibility("EPSG:4326") == Mapframe::SupportFilesMissing &&
                             Mapframe::getCompatibility("no such system") == Mapframe::SupportFilesMissing;
            std::exit(all ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}


TEST(Mapframe, DisplaySystemsAreCompletedByTheMapsLocation) {
    // A map around Washington whose bare NAD83 text names no EPSG code and
    // no WGS 84 shift.
    Mapframe frame(nullptr);
    frame.setCoordSys("EPSG:4269");
    frame.setWorldPoints(polygonOf({{-77.1, 38.8}, {-76.9, 39.0}}));
    frame.setDisplayCoordSys("USNG:GEOGCS[\"GCS_North_American_1983\",DATUM[\"D_North_American_1983\","
                             "SPHEROID[\"GRS_1980\",6378137,298.257222101]],PRIMEM[\"Greenwich\",0],"
                             "UNIT[\"Degree\",0.0174532925199433]]");
    ASSERT_NE(frame.displayCoordSys(), nullptr);
    EXPECT_EQ(frame.errorText(), nullptr);
    EXPECT_TRUE(frame.displayCoordSys()->hasWgs84Shift());
    const std::string text = frame.displayCoordSysText().toStdString();
    EXPECT_EQ(text.rfind("USNG:GEOGCS[", 0), 0u) << text;
    EXPECT_NE(text.find("AUTHORITY[\"EPSG\",\"4269\"]]"), std::string::npos) << text;
    EXPECT_TRUE(frame.resolveCoordSysText("no such system").isEmpty());

    // A bare NAD27 text takes the shift of the map's region. The same place
    // registered in UTM metres is located through the frame's own system,
    // leaving out a world point that does not convert.
    const String nad27 = "GEOGCS[\"GCS_North_American_1927\",DATUM[\"D_North_American_1927\","
                         "SPHEROID[\"Clarke_1866\",6378206.4,294.9786982]],PRIMEM[\"Greenwich\",0],"
                         "UNIT[\"Degree\",0.0174532925199433]]";
    const String byDegrees = frame.resolveCoordSysText(nad27);
    Mapframe utm(nullptr);
    utm.setCoordSys("EPSG:26918"); // NAD83 / UTM zone 18N
    std::vector<Point> corners = {{-77.1, 38.8}, {-76.9, 39.0}};
    ASSERT_TRUE(utm.geographicToWorldList(corners));
    utm.setWorldPoints(polygonOf({corners[0], {1e20, 1e20}, corners[1]}));
    EXPECT_EQ(utm.resolveCoordSysText(nad27), byDegrees);
    EXPECT_NE(byDegrees.toStdString().find("TOWGS84["), std::string::npos) << byDegrees.c_str();
}

TEST_F(UtmMapframe, SelectPointsInThePageBox) {
    vantorel::geokit::testing::MemPage page(nullptr, 3);
    page.setPageBox(100, 50, 200, 150);
    Mapframe onPage(&page);
    EXPECT_EQ(onPage.pageNumber(), 3);
    EXPECT_EQ(onPage.page(), &page);
    onPage.setCoordSys(wkt_->c_str());
    onPage.setPageToWorld(frame_->pageToWorldTransform());
    onPage.setWorldToPage(frame_->worldToPageTransform());
    auto worldOf = [&](double x, double y) { return frame_->pageToMapframe(x, y, HUGE_VAL); };
    // Inside; just right of the box and above it (pulled left by 1, down by
    // 1); too far below (ends the run).
    const yanal::Polygon world = polygonOf({worldOf(150, 100), worldOf(200.5, 150.2), worldOf(150, 40)});
    String error;
    const yanal::Polygon selected = onPage.selectPointsInRegion("EPSG:32633", world, error, 1);
    EXPECT_TRUE(error.isEmpty());
    ASSERT_EQ(selected.count(), 2u);
    EXPECT_NEAR(selected[1].x, 199.5, 1e-6);
    EXPECT_NEAR(selected[1].y, 149.2, 1e-6);

    // Without a page there is no page box: reported, not thrown.
    EXPECT_TRUE(frame_->selectPointsInRegion("EPSG:32633", world, error, 1).isEmpty());
    EXPECT_STREQ(error.c_str(), "The document page is invalid");
}

// ---------------------------------------------------------------------------
// The engines a map frame keeps for its system.

namespace {

// A map frame in the system of code whose page points are 30 m of ground
// from (west, south) on.
std::unique_ptr<Mapframe> groundFrame(const char* code, double west, double south) {
    auto frame = std::make_unique<Mapframe>(nullptr);
    frame->setCoordSys(code);
    yanal::Transform pageToWorld;
    pageToWorld.a = pageToWorld.d = 30;
    pageToWorld.e = west;
    pageToWorld.f = south;
    yanal::Transform worldToPage;
    pageToWorld.inverse(worldToPage);
    frame->setPageToWorld(pageToWorld);
    frame->setWorldToPage(worldToPage);
    return frame;
}

// What a map frame makes of one page point through every kept engine.
struct Conversions {
    Point geographic;      // world point to the own geographic system
    Point world;           // that back
    Point wgs84;           // page point to WGS 84
    Point ownGeographic;   // page point to coordSys().geographic()
    Point page;            // the WGS 84 point back onto the page
    bool allConverted = false;

    // ownGeographic is the frame's coordSys().geographic(), made once by the
    // caller: making it is slow.
    static Conversions of(const Mapframe& frame, const CoordSys& ownGeographic, const Point& pagePoint) {
        Conversions c;
        c.geographic = frame.pageToMapframe(pagePoint.x, pagePoint.y, HUGE_VAL);
        c.world = c.geographic;
        c.allConverted = frame.worldToGeographic(&c.geographic, 1);
        c.world = c.geographic;
        c.allConverted &= frame.geographicToWorld(&c.world, 1);
        c.allConverted &= frame.pageToWorld(CoordSys::wgs84(), c.wgs84, pagePoint.x, pagePoint.y, HUGE_VAL);
        c.allConverted &=
            frame.pageToWorld(ownGeographic, c.ownGeographic, pagePoint.x, pagePoint.y, HUGE_VAL);
        c.allConverted &= frame.worldToPage(CoordSys::wgs84(), c.page, c.wgs84.x, c.wgs84.y, HUGE_VAL);
        return c;
    }

    bool operator==(const Conversions& o) const {
        auto same = [](const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; };
        return allConverted == o.allConverted && same(geographic, o.geographic) && same(world, o.world) &&
               same(wgs84, o.wgs84) && same(ownGeographic, o.ownGeographic) && same(page, o.page);
    }
};

// A map frame type that assigns its system without setCoordSys, as an
// encoding's georegistration may.
class DirectlyAssigningFrame : public Mapframe {
public:
    DirectlyAssigningFrame() : Mapframe(nullptr) {}
    void assignCoordSys(const char* text) { coordSys_ = CoordSys(text); }
};

// A system a frame is set to, by its code, with the code of its own
// geographic part, and where a ground frame of it starts.
struct FrameSystem {
    const char* code;
    const char* geographicCode;
    double west, south;
};

// GDAL's conversions of a frame's page point in each system, from the
// system's code (not our reading of it) into its geographic part and
// WGS 84.
std::vector<Conversions> gdalConversionsOf(const std::vector<FrameSystem>& systems, const Point& pagePoint) {
    std::vector<vantorel::testing::TransformJob> jobs;
    std::vector<Point> worldPoints;
    for (const FrameSystem& system : systems) {
        const Point world =
            groundFrame(system.code, system.west, system.south)->pageToMapframe(pagePoint.x, pagePoint.y, HUGE_VAL);
        worldPoints.push_back(world);
        for (const char* target : {system.geographicCode, "EPSG:4326"})
            jobs.push_back(
                {system.code, target, {{world.x, world.y, 0}}, vantorel::testing::TransformJob::Tool::gdal});
    }
    const std::vector<vantorel::testing::OraclePoints> answers = vantorel::testing::transformEach(jobs);
    std::vector<Conversions> conversions;
    for (size_t i = 0; i < systems.size(); ++i) {
        const vantorel::testing::OraclePoints& geographic = answers[2 * i];
        const vantorel::testing::OraclePoints& wgs84 = answers[2 * i + 1];
        Conversions c;
        c.allConverted = geographic.ok() && wgs84.ok() && geographic.points[0].ok && wgs84.points[0].ok;
        if (c.allConverted) {
            c.geographic = c.ownGeographic = Point(geographic.points[0].x, geographic.points[0].y);
            c.wgs84 = Point(wgs84.points[0].x, wgs84.points[0].y);
        }
        c.world = worldPoints[i];
        c.page = pagePoint;
        conversions.push_back(c);
    }
    return conversions;
}

void expectNear(const Conversions& ours, const Conversions& expected, const std::string& label) {
    EXPECT_TRUE(ours.allConverted) << label;
    EXPECT_LT(metresApart(ours.geographic, expected.geographic), 1e-3) << label;
    EXPECT_LT(metresApart(ours.ownGeographic, expected.ownGeographic), 1e-3) << label;
    EXPECT_LT(metresApart(ours.wgs84, expected.wgs84), 1e-3) << label;
    EXPECT_LT(std::hypot(ours.world.x - expected.world.x, ours.world.y - expected.world.y), 1e-3) << label;
    // Back from WGS 84 to within a centimetre (a page point is 30 m): a
    // datum shift there and back need not meet exactly.
    EXPECT_LT(std::hypot(ours.page.x - expected.page.x, ours.page.y - expected.page.y), 1e-2 / 30) << label;
}

} // namespace

TEST(Mapframe, ConversionsFollowTheSystemWhenItChanges) {
    // Each system in turn on one frame whose engines for the one before are
    // made, set through setCoordSys and assigned directly in turn. The
    // systems differ in meridian, datum and kind, so an engine kept too long
    // shows.
    const std::vector<FrameSystem> systems = {
        {"EPSG:32633", "EPSG:4326", 500010, 5295520},
        {"EPSG:32634", "EPSG:4326", 500010, 5295520},
        {"EPSG:27700", "EPSG:4277", 530010, 175520},
        {"EPSG:32633", "EPSG:4326", 500010, 5295520},
    };
    const Point pagePoint(123.4, 56.7);
    auto frame = std::make_unique<DirectlyAssigningFrame>();
    frame->setCoordSys("EPSG:32632");
    frame->setPageToWorld(groundFrame("EPSG:32632", 500010, 5295520)->pageToWorldTransform());
    ASSERT_TRUE(Conversions::of(*frame, frame->coordSys().geographic(), pagePoint).allConverted);
    bool assignDirectly = false;
    std::unique_ptr<Mapframe> copyBefore;
    Conversions copyExpected;
    const std::vector<Conversions> oracle = gdalConversionsOf(systems, pagePoint);
    for (size_t i = 0; i < systems.size(); ++i) {
        const FrameSystem& system = systems[i];
        const Conversions& expected = oracle[i];
        ASSERT_TRUE(expected.allConverted) << system.code;
        if (assignDirectly)
            frame->assignCoordSys(system.code);
        else
            frame->setCoordSys(system.code);
        assignDirectly = !assignDirectly;
        const std::unique_ptr<Mapframe> placed = groundFrame(system.code, system.west, system.south);
        frame->setPageToWorld(placed->pageToWorldTransform());
        frame->setWorldToPage(placed->worldToPageTransform());
        expectNear(Conversions::of(*frame, frame->coordSys().geographic(), pagePoint), expected,
                   std::string(system.code) + (assignDirectly ? " set" : " assigned"));
        if (!copyBefore) {
            // A copy shares the engines; its system stays when the
            // original's changes.
            copyBefore.reset(frame->clone());
            copyExpected = expected;
        }
    }
    expectNear(Conversions::of(*copyBefore, copyBefore->coordSys().geographic(), pagePoint), copyExpected, "copy");
}

TEST(Mapframe, ThreadsConvertThroughOneFrameWhileItsEnginesAreMade) {
    // Every round a new frame and a copy sharing its engines, which the
    // threads, let go at once, race to make; British grid, so that the WGS 84
    // conversions carry a datum shift.
    const Point pagePoint(77.7, 33.3);
    const std::unique_ptr<Mapframe> alone = groundFrame("EPSG:27700", 530010, 175520);
    const CoordSys geographic = alone->coordSys().geographic();
    const Conversions expected = Conversions::of(*alone, geographic, pagePoint);
    ASSERT_TRUE(expected.allConverted);
    constexpr int kThreads = 8, kRounds = 6, kConversionsPerThread = 4;
    std::vector<int> mismatches(kThreads, 0);
    for (int round = 0; round < kRounds; ++round) {
        const std::unique_ptr<Mapframe> frame = groundFrame("EPSG:27700", 530010, 175520);
        const std::unique_ptr<Mapframe> copy(frame->clone());
        std::atomic<int> waiting{kThreads};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                const Mapframe& mine = t % 2 ? *copy : *frame;
                waiting.fetch_sub(1);
                while (waiting.load() > 0)
                    std::this_thread::yield();
                for (int i = 0; i < kConversionsPerThread; ++i) {
                    if (!(Conversions::of(mine, geographic, pagePoint) == expected))
                        ++mismatches[t];
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
    }
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}
