// The georegistration OK's work on a page: the kind of a new map frame, the
// replacement of a HYX map frame by an ISO one (against cs2cs), the
// all-or-nothing conversion of its points, the 3-D matrix and the unit
// names. The page is a plain PDF page opened through the host stand-in.

#include "georeg/MapframeCreation.h"

#include "geokit/Mapframe.h"
#include "host/FileSys.h"
#include "host/PDDoc.h"
#include "pdfgeo/HyxMapframe.h"
#include "pdfgeo/IsoMapframe.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflGeoPage.h"
#include "pdfgeo/tests/PdfFixture.h"
#include "testsupport/Command.h"
#include "testsupport/TempFolder.h"
#include "toolkit/Unit.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>

namespace {

using namespace vantorel;
namespace support = vantorel::testing;
using georeg::MapframeOutcome;
using georeg::MapframeRequest;
using toolkit::String;

// Returns the WKT1 text that projinfo prints for a code. The checks are EXPECT because ASSERT
// cannot be used in a function that returns a value; after a failure the caller still gets
// whatever was printed.
std::string wktOf(const std::string& code) {
    EXPECT_TRUE(support::toolAvailable("projinfo")) << support::missingTool("projinfo");
    const support::CommandResult result = support::runCommand("projinfo -q -o WKT1_GDAL " + support::shellQuoted(code));
    EXPECT_TRUE(result.ok()) << code;
    return result.output;
}

// A blank 612 x 792 page bound to a geo document.
class BlankPage {
public:
    // The three strings are the catalog, the page tree and the page, which refer to each other as
    // objects 1 to 3. The host path is released as soon as the document is open, and the geo
    // document is then built on that document.
    BlankPage() : folder_("georeg-mfcreate") {
        const std::string path = pdfgeo_test::writePdf(
            folder_, "blank.pdf",
            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"});
        host::Path hostPath = host::pathFromText(host::defaultFileSys(), path);
        doc_ = host::pdDocOpen(hostPath);
        host::defaultFileSys().releasePath(hostPath);
        geoDoc_ = std::make_unique<acrokit::PdflGeoDoc>(acrokit::PdflGeoDocOpts(doc_));
    }
    // The geo document goes first because it was built on doc_. Left to the member destructors, it
    // would outlive the closed document. folder_ is declared first and so is destroyed last, after
    // the file in it has been closed.
    ~BlankPage() {
        geoDoc_.reset();
        host::pdDocClose(doc_);
    }
    // Const, yet it hands out a page that can be changed, so the tests can keep a const BlankPage
    // and still add map frames.
    acrokit::PdflGeoPage& page() const { return *static_cast<acrokit::PdflGeoPage*>(geoDoc_->page(0)); }

private:
    support::TempFolder folder_;
    host::PDDoc doc_;
    std::unique_ptr<acrokit::PdflGeoDoc> geoDoc_;
};

// Four registration points of a UTM 33N map on the page corners.
MapframeRequest utmRequest() {
    // Points pair by index, counterclockwise from the lower left corner. The 20000 m square lies
    // on a 612 x 792 page, so the scales differ: about 32.7 m per point across and 25.3 m per
    // point up.
    MapframeRequest request;
    request.mapCoordSysText = String(wktOf("EPSG:32633").c_str());
    request.description = "Quarry sheet";
    const double page[4][2] = {{0, 0}, {612, 0}, {612, 792}, {0, 792}};
    const double world[4][2] = {{500000, 5300000}, {520000, 5300000}, {520000, 5320000}, {500000, 5320000}};
    for (int i = 0; i < 4; ++i) {
        request.pagePoints.add(page[i][0], page[i][1]);
        request.worldPoints.add(world[i][0], world[i][1]);
    }
    return request;
}

// A system the HYX encoding cannot carry (World Mercator), on the same
// datum as the UTM map, so that no datum shift is chosen.
const std::string& isoOnlySystem() {
    // Being static, the text is fetched from projinfo once and shared by the tests that use it.
    static const std::string wkt = wktOf("EPSG:3395");
    return wkt;
}

TEST(MapframeCreation, NewMapframeKindFollowsChoiceAndCode) {
    struct Case {
        int choice;
        int code;
        int kind;
    };
    // Each row is choice, code and expected kind. Choice 0 gives 1 and choice 2 gives 2 for both
    // codes tried; only choice 1 depends on the code, where 4 turns the kind from 1 to 2.
    const Case cases[] = {{0, 1, 1}, {0, 4, 1}, {1, 1, 1}, {1, 2, 1}, {1, 4, 2}, {2, 1, 2}, {2, 4, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(georeg::newMapframeKind(c.choice, c.code), c.kind) << c.choice << " " << c.code;
    // The replacement tests rest on this: were the system not ISO only, they would no longer
    // exercise the change from HYX to ISO.
    ASSERT_EQ(geokit::Mapframe::getCompatibility(String(isoOnlySystem().c_str())), geokit::Mapframe::IsoOnly);
}

TEST(MapframeCreation, NewTwoDMapframeTakesTheKindAndTheDialogsTexts) {
    for (int choice = 0; choice < 3; ++choice) {
        // A new page for each choice, so that the count of one map frame holds every time.
        const BlankPage blank;
        MapframeRequest request = utmRequest();
        request.compatibilityChoice = choice;
        // The part before the colon is expected back as the grid name, and the rest is the WKT of
        // the user's system.
        request.userCoordSysText = "MGRS:" + String(wktOf("EPSG:4326").c_str());
        request.userUnits = "kilometer";
        const georeg::MapframeResult result = georeg::applyMapframeRequest(blank.page(), request);
        ASSERT_EQ(result.outcome, MapframeOutcome::Created2d) << choice;
        ASSERT_EQ(blank.page().mapframeCount(), 1u);
        geokit::Mapframe& made = blank.page().mapframe(0);
        EXPECT_EQ(&made, result.mapframe);
        EXPECT_EQ(made.errorText(), nullptr) << made.errorText();
        const bool iso = dynamic_cast<acrokit::IsoMapframe*>(&made) != nullptr;
        // The UTM system fits both encodings, so only choice 2 gives an ISO map frame here.
        EXPECT_EQ(iso, choice == 2) << choice;
        EXPECT_EQ(made.name(), "Quarry sheet");
        EXPECT_TRUE(made.modified());
        EXPECT_EQ(made.gridName(), "MGRS");
        EXPECT_TRUE(made.worldUnit() == toolkit::Unit::kilometer());
    }
}

// The world points of the replacing ISO map frame, against cs2cs.
TEST(MapframeCreation, HyxMapframeNeedingIsoIsReplacedWithConvertedPoints) {
    const BlankPage blank;
    const MapframeRequest hyxRequest = utmRequest();
    geokit::Mapframe* old = georeg::applyMapframeRequest(blank.page(), hyxRequest).mapframe;
    ASSERT_NE(dynamic_cast<acrokit::HyxMapframe*>(old), nullptr);
    // The id is copied now because the replacement takes the old map frame off the page, and old
    // must not be used after that.
    const toolkit::Uuid oldId = old->uuid();

    MapframeRequest change = hyxRequest;
    change.existing = old;
    change.mapCoordSysText = String(isoOnlySystem().c_str());
    change.description = "Moved";
    const georeg::MapframeResult result = georeg::applyMapframeRequest(blank.page(), change);
    ASSERT_EQ(result.outcome, MapframeOutcome::ReplacedHyx);
    ASSERT_EQ(blank.page().mapframeCount(), 1u);
    EXPECT_EQ(blank.page().mapframeById(oldId), nullptr);
    geokit::Mapframe& made = blank.page().mapframe(0);
    EXPECT_NE(dynamic_cast<acrokit::IsoMapframe*>(&made), nullptr);
    EXPECT_EQ(made.name(), "Moved");

    ASSERT_TRUE(support::toolAvailable("cs2cs")) << support::missingTool("cs2cs");
    std::ostringstream input;
    // Twelve digits keep the coordinates in plain notation; the default six would write 5300000 as
    // 5.3e+06.
    for (const yanal::Point& p : hyxRequest.worldPoints.points())
        input.precision(12), input << p.x << " " << p.y << "\n";
    const support::CommandResult expected =
        support::runCommand("cs2cs -f %.6f EPSG:32633 EPSG:3395", input.str());
    ASSERT_TRUE(expected.ok()) << expected.output;
    std::istringstream lines(expected.output);
    ASSERT_EQ(made.worldPoints().count(), 4u);
    for (const yanal::Point& p : made.worldPoints().points()) {
        // cs2cs prints three numbers a line although two went in, so z has to be read to reach the
        // next point's x.
        double x = 0, y = 0, z = 0;
        ASSERT_TRUE(lines >> x >> y >> z);
        // Both systems are in metres, so the tolerance is one millimetre.
        EXPECT_NEAR(p.x, x, 1e-3);
        EXPECT_NEAR(p.y, y, 1e-3);
    }
}

TEST(MapframeCreation, PointThatDoesNotConvertKeepsTheHyxMapframe) {
    const BlankPage blank;
    geokit::Mapframe* old = georeg::applyMapframeRequest(blank.page(), utmRequest()).mapframe;
    ASSERT_NE(old, nullptr);
    const toolkit::Uuid oldId = old->uuid();
    // A copy, so the count to compare with does not depend on what the request does to the map
    // frame.
    const yanal::Polygon oldWorld = old->worldPoints();

    MapframeRequest change = utmRequest();
    change.existing = old;
    change.mapCoordSysText = String(isoOnlySystem().c_str());
    yanal::Polygon world;
    for (size_t i = 0; i < 3; ++i)
        world.add(change.worldPoints[i]);
    // Three points stay convertible and only the fourth lies far outside the projection. One bad
    // point of four must be enough to refuse the whole change.
    world.add(1e30, 1e30);
    change.worldPoints = world;
    EXPECT_EQ(georeg::applyMapframeRequest(blank.page(), change).outcome, MapframeOutcome::PointsNotConverted);
    ASSERT_EQ(blank.page().mapframeCount(), 1u);
    // Finding the page's only map frame under the old id shows that it was kept and not made anew.
    EXPECT_EQ(&blank.page().mapframe(0), blank.page().mapframeById(oldId));
    EXPECT_NE(dynamic_cast<acrokit::HyxMapframe*>(&blank.page().mapframe(0)), nullptr);
    EXPECT_EQ(blank.page().mapframe(0).worldPoints().count(), oldWorld.count());
}

// A map frame that records what its georegister receives and answers as told.
class RecordingMapframe : public geokit::Mapframe {
public:
    RecordingMapframe() : Mapframe(nullptr) {}
    // Only georegister is replaced. Names, units and the display system still go through the base
    // class, so the tests can see whether the code under test set them.
    bool georegister(const String& text, const geokit::MapframeRegistration& data, bool) override {
        calls++;
        lastText = text;
        lastData = data;
        return answer;
    }
    bool answer = true;
    int calls = 0;
    String lastText;
    geokit::MapframeRegistration lastData;
};

TEST(MapframeCreation, FailedGeoregisterLeavesTheMapframeAlone) {
    const BlankPage blank;
    RecordingMapframe mapframe;
    mapframe.answer = false;
    mapframe.setName("Before");
    MapframeRequest request = utmRequest();
    // The map frame lives on the stack and is never added to the page. That is why the page still
    // counts none at the end, even after the successful call.
    request.existing = &mapframe;
    request.userCoordSysText = "MGRS:" + String(wktOf("EPSG:4326").c_str());
    request.userUnits = "Meter";
    EXPECT_EQ(georeg::applyMapframeRequest(blank.page(), request).outcome, MapframeOutcome::GeoregisterFailed);
    EXPECT_EQ(mapframe.calls, 1);
    EXPECT_EQ(mapframe.name(), "Before");
    EXPECT_EQ(mapframe.displayCoordSys(), nullptr);
    // Shows that a new map frame does not start in meters; otherwise the later check for meters
    // would prove nothing.
    EXPECT_FALSE(mapframe.worldUnit() == toolkit::Unit::meter());

    // The same request is sent again with only the answer changed, so the name, grid and unit that
    // now appear depend on georegister's success.
    mapframe.answer = true;
    EXPECT_EQ(georeg::applyMapframeRequest(blank.page(), request).outcome, MapframeOutcome::Georegistered);
    EXPECT_EQ(mapframe.name(), "Quarry sheet");
    EXPECT_EQ(mapframe.gridName(), "MGRS");
    EXPECT_TRUE(mapframe.worldUnit() == toolkit::Unit::meter());
    EXPECT_EQ(blank.page().mapframeCount(), 0u);
}

// Builds a 3-D request with one point pair, (1, 2, 3) to (500000, 5300000, 200). The scales 2, 3
// and 5 all differ, so a coefficient in the wrong place shows up in the matrix checks.
MapframeRequest oneModelPoint(const char* axisY, const char* axisZ) {
    MapframeRequest request;
    request.is3D = true;
    request.mapCoordSysText = String(wktOf("EPSG:32633").c_str());
    request.pagePoints.add(yanal::Point(1, 2, 3));
    request.worldPoints.add(yanal::Point(500000, 5300000, 200));
    request.scaleX = 2;
    request.scaleY = 3;
    request.scaleZ = 5;
    request.axisNameY = axisY;
    request.axisNameZ = axisZ;
    request.modelId = toolkit::Uuid();
    return request;
}

TEST(MapframeCreation, ThreeDMatrixMapsTheModelPointOntoTheWorldPoint) {
    struct Case {
        const char* y;
        const char* z;
        double d, h, j, k;
    };
    // For swapped axes d and k are 0, h is the y scale 3 with the sign of the Z name, and j is the
    // z scale 5 with the sign of the Y name. So "-z", "y" gives h = 3 and j = -5. The names are
    // accepted in either case.
    const Case cases[] = {
        {"-z", "y", 0, 3, -5, 0}, {"Z", "Y", 0, 3, 5, 0}, {"z", "-y", 0, -3, 5, 0},
        {"-Z", "-Y", 0, -3, -5, 0}, {"y", "z", 3, 0, 0, 5},
    };
    for (const Case& c : cases) {
        const MapframeRequest request = oneModelPoint(c.y, c.z);
        const yanal::Transform m = georeg::modelToWorldMatrix(request);
        EXPECT_EQ(m.a, 2) << c.y << c.z;
        EXPECT_EQ(m.d, c.d) << c.y << c.z;
        EXPECT_EQ(m.h, c.h) << c.y << c.z;
        EXPECT_EQ(m.j, c.j) << c.y << c.z;
        EXPECT_EQ(m.k, c.k) << c.y << c.z;
        // The coefficients above say nothing of the translation; sending the model point through
        // the whole matrix tests that part too.
        const yanal::Point world = m.apply(request.pagePoints[0]);
        EXPECT_NEAR(world.x, 500000, 1e-9);
        EXPECT_NEAR(world.y, 5300000, 1e-9);
        EXPECT_NEAR(world.z, 200, 1e-9);
    }
    // With two world points the axis names are not applied.
    MapframeRequest two = oneModelPoint("-z", "y");
    two.pagePoints.add(yanal::Point(4, 5, 6));
    two.worldPoints.add(yanal::Point(1, 1, 1));
    // The same names with one point gave d = 0; here d is the plain y scale.
    EXPECT_EQ(georeg::modelToWorldMatrix(two).d, 3);
}

TEST(MapframeCreation, UnmovedThreeDMapframeIsGeoregisteredWithoutMatrix) {
    const BlankPage blank;
    RecordingMapframe mapframe;
    MapframeRequest request;
    request.is3D = true;
    request.existing = &mapframe;
    request.mapCoordSysText = "EPSG:32633";
    request.pagePoints.add(yanal::Point(0, 0, 0));
    // Model and world point coincide and the scales are left at their defaults, so there is
    // nothing to move and no matrix is expected.
    request.worldPoints.add(yanal::Point(0, 0, 0));
    request.modelId = toolkit::Uuid();
    georeg::applyMapframeRequest(blank.page(), request);
    ASSERT_EQ(mapframe.calls, 1);
    EXPECT_FALSE(mapframe.lastData.pageToWorld.has_value());
    EXPECT_EQ(mapframe.lastData.uuid, request.modelId);

    // The polygon is emptied first, since adding to it would make two world points against one
    // model point.
    request.worldPoints = yanal::Polygon();
    request.worldPoints.add(yanal::Point(10, 0, 0));
    georeg::applyMapframeRequest(blank.page(), request);
    ASSERT_TRUE(mapframe.lastData.pageToWorld.has_value());
    // e holds the shift in x: the world's 10 less the model's 0.
    EXPECT_EQ(mapframe.lastData.pageToWorld->e, 10);
}

TEST(MapframeCreation, NewThreeDMapframeCarriesMatrixAndModel) {
    const BlankPage blank;
    const MapframeRequest request = oneModelPoint("-z", "y");
    const georeg::MapframeResult result = georeg::applyMapframeRequest(blank.page(), request);
    ASSERT_EQ(result.outcome, MapframeOutcome::Created3d);
    geokit::Mapframe& made = *result.mapframe;
    EXPECT_TRUE(made.is3D());
    // The model's id becomes the map frame's own id, which is why the page finds it under modelId
    // below.
    EXPECT_EQ(made.uuid(), request.modelId);
    // The same value as in the matrix test for "-z" and "y": the z scale 5 with a minus sign.
    EXPECT_EQ(made.pageToWorldTransform().j, -5);
    EXPECT_EQ(blank.page().mapframeById(request.modelId), &made);
}

TEST(MapframeCreation, UnitNamesSelectTheToolkitUnits) {
    struct Case {
        const char* name;
        const toolkit::Unit* unit;
    };
    // The mixed spellings, such as "Foot" and "MILE", check that case does not matter.
    const Case cases[] = {
        {"meter", &toolkit::Unit::meter()},          {"Foot", &toolkit::Unit::foot()},
        {"survey foot", &toolkit::Unit::usSurveyFoot()}, {"MILE", &toolkit::Unit::mile()},
        {"Nautical Mile", &toolkit::Unit::nauticalMile()}, {"kilometer", &toolkit::Unit::kilometer()},
    };
    for (const Case& c : cases) {
        // A new map frame for each name, so a unit left by the case before cannot pass the check.
        RecordingMapframe mapframe;
        EXPECT_TRUE(georeg::applyUnitName(c.name, mapframe)) << c.name;
        EXPECT_TRUE(mapframe.worldUnit() == *c.unit) << c.name;
        // Checked besides ==, so that a unit that compares equal but carries another name still
        // fails.
        EXPECT_EQ(mapframe.worldUnit().name(), c.unit->name()) << c.name;
    }
    RecordingMapframe mapframe;
    // Foot is set beforehand so that the unknown name can be seen to leave the unit as it was.
    mapframe.setWorldUnit(toolkit::Unit::foot());
    EXPECT_FALSE(georeg::applyUnitName("furlong", mapframe));
    EXPECT_TRUE(mapframe.worldUnit() == toolkit::Unit::foot());
}

} // namespace
