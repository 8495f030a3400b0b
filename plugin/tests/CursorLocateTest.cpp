// Locating the cursor over a GDAL-made map shown in the viewer: the page
// point, the map frame's own coordinates against gdalinfo's geotransform and
// WGS 84 against cs2cs; points off the map, a local system, a 3-D map frame,
// null and closed views, and the shared record.
#include "libacro/CursorLocate.h"

#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "host/AVPageView.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "plugin/tests/support/MapViewFixture.h"
#include "testsupport/Command.h"
#include "testsupport/OutputText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vantorel::geokit::Mapframe;
using vantorel::libacro::AVDocManager;
using vantorel::libacro::CursorLocation;
using vantorel::testing::CommandResult;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;
using vantorel::testing::systemPython;
namespace libacro = vantorel::libacro;

// Expected values come from outside tools, gdalinfo for the georeference and cs2cs for longitude
// and latitude, so the locator is never checked against its own arithmetic. The helpers that
// return values can only use EXPECT, as gtest's ASSERT needs a void function; each test therefore
// asserts the size of what it got back before indexing it.
class CursorLocateTest : public plugin_test::MapViewTest {
protected:
    // gdalinfo -json's geotransform of the map.
    static std::vector<double> geoTransform() {
        // Python's repr prints each double with enough digits to read back exactly, and the six
        // terms come out as plain numbers for numbersOf to collect.
        const CommandResult result =
            runCommand("gdalinfo -json " + shellQuoted(mapPath()) +
                       " | " + systemPython() + " -c 'import json,sys; print(*map(repr, json.load(sys.stdin)[\"geoTransform\"]))'");
        EXPECT_TRUE(result.ok()) << vantorel::testing::missingTool("gdalinfo");
        return vantorel::testing::numbersOf(result.output);
    }

    // cs2cs's longitude, latitude of UTM 33 N points.
    static std::vector<yanal::Point> wgs84Of(const std::vector<yanal::Point>& world) {
        std::ostringstream input;
        // Seventeen significant digits carry a double through text unchanged. The stream's default
        // of six would round a northing in the millions to tens of metres.
        input.precision(17);
        for (const yanal::Point& p : world)
            input << p.x << ' ' << p.y << '\n';
        // The format option makes cs2cs print decimal degrees instead of degrees, minutes and
        // seconds, which numbersOf would split into separate numbers. Nine decimals are finer than
        // the 1e-7 tolerance used below.
        const CommandResult result =
            runCommand("cs2cs -f %.9f EPSG:32633 +to +proj=longlat +datum=WGS84", input.str());
        EXPECT_TRUE(result.ok()) << vantorel::testing::missingTool("cs2cs");
        const std::vector<double> numbers = vantorel::testing::numbersOf(result.output);
        std::vector<yanal::Point> points;
        // cs2cs prints x, y and z for each point, so the loop steps by three and drops the height.
        // Adding 2 to i, rather than subtracting from the unsigned size, keeps the test right for
        // empty output.
        for (size_t i = 0; i + 2 < numbers.size(); i += 3)
            points.emplace_back(numbers[i], numbers[i + 1]);
        return points;
    }

    // The map's own coordinates of page point (x, y) by gdalinfo's
    // geotransform: page (x, y) is pixel column x, row kPageHeight - y.
    static yanal::Point worldOf(const std::vector<double>& gt, double x, double y) {
        const double row = kPageHeight - y;
        // Terms 0 and 3 are the outer corner of the top left pixel, so a whole x or row falls on a
        // pixel's edge, not its centre. Terms 2 and 4 matter only for a rotated or sheared map.
        return {gt[0] + x * gt[1] + row * gt[2], gt[3] + x * gt[4] + row * gt[5]};
    }

    // The reference points into the geo document that the manager holds for this view, so fetch it
    // again for each view opened.
    Mapframe& onlyMapframe(host::AVDoc view) {
        vantorel::acrokit::PdflGeoDoc* document = AVDocManager::instance().geoDocForAVDoc(view);
        EXPECT_EQ(document->page(0)->mapframeCount(), 1u);
        return document->page(0)->mapframe(0);
    }
};

TEST_F(CursorLocateTest, PointsOfTheMapAgainstGdalAndProj) {
    const host::AVDoc view = openMap();
    const host::AVPageView pageView = host::avDocGetPageView(view);
    const std::vector<double> gt = geoTransform();
    ASSERT_EQ(gt.size(), 6u);

    struct Case {
        int x, y;
    };
    // Device (300, 200) is also page (300, 200), as 400 - 200 = 200, so it can't reveal a missing
    // flip of y. The others can: (37, 53) is page (37, 347). The zoom check below uses the third
    // entry by its index.
    const std::vector<Case> cases{{1, 1}, {37, 53}, {300, 200}, {399, 299}};
    std::vector<yanal::Point> world;
    for (const Case& c : cases) {
        // Device (x, y) is page (x, 400 - y): pixel column x, row y.
        world.push_back(worldOf(gt, c.x, kPageHeight - c.y));
    }
    const std::vector<yanal::Point> geographic = wgs84Of(world);
    ASSERT_EQ(geographic.size(), cases.size());

    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "device " << cases[i].x << ", " << cases[i].y);
        CursorLocation record;
        ASSERT_TRUE(libacro::locateCursor(record, pageView, cases[i].x, cases[i].y));
        EXPECT_TRUE(record.inMapframe);
        EXPECT_TRUE(record.hasGeographic);
        EXPECT_TRUE(record.hasWorldCoordinates);
        EXPECT_EQ(record.avDoc, view);
        EXPECT_EQ(record.pdDoc, host::avDocGetPDDoc(view));
        EXPECT_EQ(record.page, host::avPageViewGetPage(pageView));
        EXPECT_EQ(record.deviceX, cases[i].x);
        EXPECT_EQ(record.deviceY, cases[i].y);
        EXPECT_EQ(record.pageX, cases[i].x);
        EXPECT_EQ(record.pageY, kPageHeight - cases[i].y);
        // The fixed point has 16 fraction bits: x = 37 is stored as 37 * 65536 = 2424832.
        EXPECT_EQ(record.pagePointFixed.h, cases[i].x * 0x10000);
        EXPECT_EQ(record.pagePoint3.x, record.pageX);
        EXPECT_EQ(record.pagePoint3.y, record.pageY);
        // A point on the flat page has no height, which HUGE_VAL marks.
        EXPECT_EQ(record.pagePoint3.z, HUGE_VAL);
        // The record holds the address of the document's own map frame, not a copy, so it is
        // usable only while that frame exists.
        EXPECT_EQ(record.mapframe, &onlyMapframe(view));
        // World coordinates are in metres, so this allows a millimetre; 1e-7 degree below is about
        // a centimetre on the ground.
        EXPECT_NEAR(record.mapframePoint.x, world[i].x, 1e-3);
        EXPECT_NEAR(record.mapframePoint.y, world[i].y, 1e-3);
        EXPECT_NEAR(record.geographic.x, geographic[i].x, 1e-7);
        EXPECT_NEAR(record.geographic.y, geographic[i].y, 1e-7);
    }

    // At zoom 2 the same page point lies at twice the device point.
    host::driver::zoom(view, host::ZoomType::Fixed, 0x20000);
    CursorLocation zoomed;
    // Device (600, 400) halves to (300, 200). Without the zoom it would be page (600, 0).
    ASSERT_TRUE(libacro::locateCursor(zoomed, pageView, 2 * 300, 2 * 200));
    EXPECT_EQ(zoomed.pageX, 300);
    EXPECT_EQ(zoomed.pageY, kPageHeight - 200);
    EXPECT_NEAR(zoomed.geographic.x, geographic[2].x, 1e-7);
    EXPECT_NEAR(zoomed.geographic.y, geographic[2].y, 1e-7);
}

TEST_F(CursorLocateTest, OffTheMapNullAndClosedViewsClearTheFlags) {
    const host::AVDoc view = openMap();
    const host::AVPageView pageView = host::avDocGetPageView(view);
    CursorLocation record;
    ASSERT_TRUE(libacro::locateCursor(record, pageView, 300, 200));
    const yanal::Point geographic = record.geographic;

    struct Case {
        const char* name;
        host::AVPageView pageView;
        int x, y;
    };
    for (const Case& c : {Case{"left of the page", pageView, -40, 200}, Case{"below the page", pageView, 300, 460},
                          Case{"null view", host::AVPageView(), 300, 200}}) {
        SCOPED_TRACE(c.name);
        // Starting from a successful record means a flag or pointer that the failed call doesn't
        // clear shows up here.
        CursorLocation located = record;
        EXPECT_FALSE(libacro::locateCursor(located, c.pageView, c.x, c.y));
        EXPECT_FALSE(located.inMapframe);
        EXPECT_FALSE(located.hasGeographic);
        EXPECT_FALSE(located.hasWorldCoordinates);
        EXPECT_EQ(located.mapframe, nullptr);
        // A failed call leaves old x and y behind, so readers must test the flags before using the
        // coordinates.
        EXPECT_EQ(located.geographic.x, geographic.x);  // left as it was
        EXPECT_EQ(located.geographic.z, HUGE_VAL);      // elevation reset
    }
    host::driver::close(view);
    // The record still has its flags set from the first lookup, and the page view handle now
    // belongs to a closed view.
    EXPECT_FALSE(libacro::locateCursor(record, pageView, 300, 200));
    EXPECT_FALSE(record.inMapframe);
    EXPECT_FALSE(record.avDoc);
    EXPECT_FALSE(libacro::locateCursor3D(record, host::AVPageView(), 300, 200, "", 1, 2, 3));
}

TEST_F(CursorLocateTest, SystemsWithoutAShiftToWgs84HaveNoGeographic) {
    struct Case {
        const char* name;
        const char* system;
        bool world;
    };
    // Neither system gives a shift to WGS 84. They differ in world coordinates: the projected grid
    // has them, the local one doesn't.
    const Case cases[] = {
        {"local", "LOCAL_CS[\"Site grid\",LOCAL_DATUM[\"Site\",0],UNIT[\"metre\",1]]", false},
        {"projected, unknown datum",
         "PROJCS[\"Island grid\",GEOGCS[\"Island\",DATUM[\"Island_datum\",SPHEROID[\"Bessel 1841\",6377397.155,"
         "299.1528128]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],"
         "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],"
         "PARAMETER[\"central_meridian\",15],PARAMETER[\"scale_factor\",0.9996],"
         "PARAMETER[\"false_easting\",500000],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1]]",
         true},
    };
    const std::vector<double> gt = geoTransform();
    ASSERT_EQ(gt.size(), 6u);
    // Another system leaves the georeference as it is: the point's
    // coordinates are still those of gdalinfo's geotransform.
    const yanal::Point expected = worldOf(gt, 37, kPageHeight - 53);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes the frame's system, so it gets a newly opened map.
        const host::AVDoc view = openMap();
        Mapframe& frame = onlyMapframe(view);
        frame.setCoordSys(c.system);
        // These two checks make sure that a missing geographic position comes from the missing
        // shift, not from a system that was refused.
        ASSERT_TRUE(frame.isValid()) << frame.errorText();
        ASSERT_FALSE(frame.coordSys().hasWgs84Shift());

        CursorLocation record;
        EXPECT_TRUE(libacro::locateCursor(record, host::avDocGetPageView(view), 37, 53));
        EXPECT_TRUE(record.inMapframe);
        EXPECT_FALSE(record.hasGeographic);
        EXPECT_EQ(record.hasWorldCoordinates, c.world);
        EXPECT_NEAR(record.mapframePoint.x, expected.x, 1e-3);
        EXPECT_NEAR(record.mapframePoint.y, expected.y, 1e-3);
        host::driver::close(view);
    }
}

TEST_F(CursorLocateTest, ThreeDMapframeIsLocatedThroughItsIdentifierOnly) {
    const host::AVDoc view = openMap();
    const host::AVPageView pageView = host::avDocGetPageView(view);
    Mapframe& frame = onlyMapframe(view);
    frame.setIs3D(true);

    // The frame lies under this point, yet the lookup by page point passes over it because it is
    // 3-D.
    CursorLocation& shared = libacro::updateCursorLocation(pageView, 300, 200);
    EXPECT_EQ(&shared, &libacro::sharedCursorLocation());
    EXPECT_FALSE(shared.inMapframe || shared.hasGeographic || shared.hasWorldCoordinates);

    // The model position stands for the page point; the device point is
    // truncated toward zero.
    const yanal::Point model(120.5, 80.25, 12);
    // Rounding would give device (300, 201) instead of (299, 200).
    CursorLocation& located = libacro::updateCursorLocation3D(pageView, 299.9, 200.7,
                                                              frame.uuid().text(), model.x, model.y, model.z);
    EXPECT_EQ(&located, &libacro::sharedCursorLocation());
    EXPECT_TRUE(located.inMapframe && located.hasGeographic && located.hasWorldCoordinates);
    EXPECT_EQ(located.deviceX, 299);
    EXPECT_EQ(located.deviceY, 200);
    EXPECT_EQ(located.modelPoint.x, model.x);
    EXPECT_EQ(located.modelPoint.z, model.z);
    const std::vector<double> gt = geoTransform();
    ASSERT_EQ(gt.size(), 6u);
    // The model's y is measured up the page as well: 80.25 becomes row 400 - 80.25 = 319.75. The
    // height of 12 plays no part.
    const yanal::Point expected = worldOf(gt, model.x, model.y);
    EXPECT_NEAR(located.mapframePoint.x, expected.x, 1e-3);
    EXPECT_NEAR(located.mapframePoint.y, expected.y, 1e-3);
    const std::vector<yanal::Point> geographic = wgs84Of({expected});
    ASSERT_EQ(geographic.size(), 1u);
    EXPECT_NEAR(located.geographic.x, geographic[0].x, 1e-7);
    EXPECT_NEAR(located.geographic.y, geographic[0].y, 1e-7);

    // This writes to the shared record, which still holds the success above, so the unknown
    // identifier has to clear it.
    EXPECT_FALSE(libacro::locateCursor3D(located, pageView, 300, 200, "not an identifier", 1, 2, 3));
    EXPECT_FALSE(located.inMapframe);
    // The shared record outlives the test and must not keep a pointer to this map's frame.
    libacro::sharedCursorLocation().clearMapframe();
}

} // namespace
